/*
 * Drives the emoji picker through mouse and key events and then checks the layer that shows views
 * above a window's content. The picker tests open the popover, find the panel inside its window,
 * type into the search field and compare the model's rows with what the fixture recorded as
 * picked. The panel is looked up again after each opening, so no pointer is carried over from a
 * popover that has closed. The layer test uses a window of known size, so that centred positions
 * can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OverlayTestSupport.h"
#include "OrvaneUI/Overlays/EmojiPicker.h"
#include "OrvaneUI/Overlays/OrvaneUI.h"
#include "OrvaneUI/Overlays/OverlayContainer.h"
#include "OrvaneUI/Overlays/PopoverWindow.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

class EmojiPickerTest : public KitTest {
protected:
    // The click goes to the native window and not straight to the widget, so Qt decides which
    // widget lies under that point, as it does for a real mouse. The top-level window must already
    // have a native handle, that is, it must have been shown. Processing events afterwards lets
    // queued work finish before the caller checks anything.
    void click(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        QApplication::processEvents();
    }

    EmojiPicker* picker() {
        // With an alignment set, the layout gives its contents only the size they ask for, in the
        // top left corner, instead of stretching them over the window.
        window->layout()->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return add(new EmojiPicker([this](const QString& emoji) { picked.append(emoji); }, [] { return makePlainLabel("Pick an emoji"); }));
    }

    // Gets one entry per report and keeps duplicates, so a click that reported twice would show up
    // as two entries.
    QStringList picked;
};

TEST_F(EmojiPickerTest, SearchNarrowsTheGridAndAClickReportsThatEmojiOnceAndCloses) {
    EmojiPicker* button = picker();
    click(button, button->rect().center());
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->searchField()->hasFocus()) << "one types the search at once";
    // The row count before any search is the baseline that the narrowed list has to stay below.
    const int all = panel->model()->rowCount();
    saveComposedScreenshots(window.get(), {button->popoverWindow()}, "emoji-picker-open");

    QTest::keyClicks(panel->searchField(), "cat face");
    QApplication::processEvents();
    const int cats = panel->model()->rowCount();
    ASSERT_GT(cats, 0);
    EXPECT_LT(cats, all);
    for (int row = 0; row < cats; ++row) EXPECT_TRUE(panel->model()->entry(row).name.contains("cat"));
    saveComposedScreenshots(window.get(), {button->popoverWindow()}, "emoji-picker-search");

    // The second row is used because a picker that simply took the first match would pass with row
    // 0.
    const QModelIndex second = panel->model()->index(1);
    // Copied before the click, because the pick closes the popover.
    const QString expected = panel->model()->entry(1).emoji;
    QListView* grid = panel->grid();
    // Item views take mouse events on their viewport, and visualRect() is given in the viewport's
    // coordinates.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(second).center());
    QApplication::processEvents();
    EXPECT_EQ(picked, QStringList{expected});
    EXPECT_FALSE(button->isPopoverShown());
    EXPECT_TRUE(button->hasFocus());

    // Return in the search field picks the first match.
    click(button, button->rect().center());
    panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    QTest::keyClicks(panel->searchField(), "rocket");
    QTest::keyClick(panel->searchField(), Qt::Key_Return);
    QApplication::processEvents();
    // The list was not cleared in between, so it holds the clicked emoji first and the rocket
    // second.
    EXPECT_EQ(picked, (QStringList{expected, QString::fromUtf8("\U0001F680")}));
}

// The current style, answering whether one click activates an item view's cell as asked.
class ActivationStyle final : public QProxyStyle {
public:
    // QProxyStyle takes ownership of its base style, so it gets a newly created one of the same
    // name and not the application's own instance.
    explicit ActivationStyle(bool singleClick)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())), singleClick_(singleClick) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* data) const override {
        if (hint == SH_ItemView_ActivateItemOnSingleClick) return singleClick_ ? 1 : 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    bool singleClick_;
};

TEST_F(EmojiPickerTest, OneClickReportsOnePickWhetherOrNotOneClickActivates) {
    EmojiPicker* button = picker();
    // On one click Qt's item views emit clicked(), and activated() as well when this style hint is
    // on. A picker that acted on both signals would report twice in the second round, and one that
    // relied on activated() alone would report nothing in the first.
    for (const bool singleClick : {false, true}) {
        SCOPED_TRACE(singleClick ? "one click activates" : "a double click activates");
        picked.clear();
        click(button, button->rect().center());
        ASSERT_TRUE(button->isPopoverShown());
        auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
        // Owned by the grid, so it outlives the grid's own use of it.
        auto* style = new ActivationStyle(singleClick);
        // QWidget::setStyle() does not take ownership, so the parent is what frees the style.
        style->setParent(panel->grid());
        panel->grid()->setStyle(style);
        QTest::keyClicks(panel->searchField(), "rocket");
        QApplication::processEvents();
        ASSERT_GT(panel->model()->rowCount(), 0);
        QListView* grid = panel->grid();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(panel->model()->index(0)).center());
        QApplication::processEvents();
        EXPECT_EQ(picked, QStringList{QString::fromUtf8("\U0001F680")});
        EXPECT_FALSE(button->isPopoverShown());
    }
}

TEST_F(EmojiPickerTest, APastedQueryIsCutToTheLengthTheSearchReads) {
    EmojiPicker* button = picker();
    click(button, button->rect().center());
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    // Many words, each of them in the names of a few cat faces.
    QString pasted = QStringLiteral("cat face ");
    while (pasted.size() < 32 * 1024) pasted += QStringLiteral("ca fa ce at ");
    QApplication::clipboard()->setText(pasted);
    // A real paste goes through the field's own input path, where the length limit applies.
    QTest::keyClick(panel->searchField(), Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(panel->searchField()->text(), pasted.left(EmojiCatalogue::kMaxQueryLength));
    // The catalogue is asked directly with the same shortened text, which gives an independent
    // result to compare with the model.
    const auto expected = EmojiCatalogue::system().matching(pasted.left(EmojiCatalogue::kMaxQueryLength));
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(panel->model()->rowCount(), static_cast<int>(expected.size()));
    // Comparing addresses shows that the model refers to the catalogue's own entries, in the same
    // order. The sizes were asserted equal first, so the index stays in range.
    for (int row = 0; row < panel->model()->rowCount(); ++row) EXPECT_EQ(&panel->model()->entry(row), expected[row]);
}

// The grid draws emoji with the colour emoji font the package depends on: the grinning face is
// yellow, not an outline in the text colour or an empty box.
TEST_F(EmojiPickerTest, EmojiAreDrawnInColour) {
    EmojiPicker* button = picker();
    click(button, button->rect().center());
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    QTest::keyClicks(panel->searchField(), "grinning face");
    QApplication::processEvents();
    ASSERT_GT(panel->model()->rowCount(), 0);
    const QImage cell = panel->grid()->viewport()->grab(panel->grid()->visualRect(panel->model()->index(0))).toImage();
    int coloured = 0;
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            // Grey, black and white pixels have a hue of -1 in Qt, so an outline drawn in a
            // neutral text colour adds nothing to the count.
            const QColor pixel = cell.pixelColor(x, y);
            // Yellow to orange, never the blue of the current cell's highlight.
            if (pixel.hsvHue() >= 30 && pixel.hsvHue() <= 65 && pixel.hsvSaturation() > 120 && pixel.value() > 150) ++coloured;
        }
    }
    saveScreenshot(cell, "emoji-picker-cell");
    // More than a tenth of the cell has to be yellow: a cell of 40 by 40 has 1600 pixels and would
    // need at least 161.
    EXPECT_GT(coloured, cell.width() * cell.height() / 10) << "no colour emoji font draws the grid";
}

TEST_F(EmojiPickerTest, EscapeClosesWithoutPickingAndTheFocusGoesBack) {
    EmojiPicker* button = picker();
    button->setFocus();
    // Opens the popover from the keyboard, so the focus is on the button beforehand and can be
    // checked for its return.
    QTest::keyClick(button, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    // Into the grid and out again.
    QTest::keyClick(panel->searchField(), Qt::Key_Down);
    // Escape is sent while the grid has the focus, so closing has to work from there and not only
    // from the search field.
    EXPECT_TRUE(panel->grid()->hasFocus());
    QTest::keyClick(panel->grid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(button->isPopoverShown());
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(button->hasFocus());
}

class TeleportTest : public KitTest {};

TEST_F(TeleportTest, ViewsShownByTheLayersNameStackCentredAndLeaveTheRestClickable) {
    // Being constexpr, this also makes the compiler check that the type can be built in a constant
    // expression.
    [[maybe_unused]] constexpr OrvaneUI kit{};
    // Without margins the content fills the whole 400 by 300 window, which the positions below
    // rely on.
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->resize(400, 300);
    auto* content = new FixedPanel("Content", {400, 300}, systemGray);
    auto* corner = new QPushButton("Corner", content);
    corner->setGeometry(4, 4, 80, 28);
    add(teleportContainer(content));

    // The search starts at a button deep inside the content and finds the container around it by
    // name. An unknown name gives null, as checked below.
    OverlayContainer* layer = OverlayContainer::named(corner, kTeleportContainerName);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->configuration(), (TeleportConfiguration{TeleportConfiguration::DisplayType::stacked,
                                                             TeleportConfiguration::QueueType::multiple,
                                                             TeleportConfiguration::IgnoresSafeArea::all}));
    EXPECT_EQ(layer->alignment(), Qt::AlignCenter);
    EXPECT_EQ(OverlayContainer::named(corner, "elsewhere"), nullptr);

    // The colours are passed as functions and not as values, so a panel can ask again after the
    // palette changes.
    auto* large = new FixedPanel("Teleported", {200, 120}, accentColor);
    auto* small = new FixedPanel("On top", {100, 40}, primaryLabelColor);
    large->setFillOpacity(1);
    small->setFillOpacity(0.5);
    layer->present(large);
    layer->present(small);
    QApplication::processEvents();
    EXPECT_EQ(layer->shownViews().size(), 2u) << "several at once";
    // Centred in 400 by 300: (400 - 200) / 2 = 100 and (300 - 120) / 2 = 90. The smaller view is
    // centred on its own in the same way, at (150, 130), and so lies on top of this one.
    EXPECT_EQ(large->geometry(), QRect(100, 90, 200, 120));
    EXPECT_EQ(small->geometry(), QRect(150, 130, 100, 40));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        QApplication::processEvents();
        saveScreenshot(grabbed(window.get()), dark ? "teleport-container-dark" : "teleport-container-light");
    }
    QApplication::setPalette(kitPalette(false));

    int clicks = 0;
    QObject::connect(corner, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The corner button ends at x = 84 and y = 32, outside the larger view that starts at (100,
    // 90). The click must pass through the empty part of the layer while both views are still
    // shown.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, corner->mapTo(window.get(), corner->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);

    layer->dismiss(large);
    layer->dismiss(small);
    QApplication::processEvents();
    EXPECT_TRUE(layer->shownViews().empty());
    // With its last view gone the layer hides itself.
    EXPECT_FALSE(layer->isVisible());
}

}  // namespace
