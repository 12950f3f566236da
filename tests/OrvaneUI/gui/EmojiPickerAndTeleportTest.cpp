#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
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
    void click(QWidget* widget, QPoint at) {
        QWidget* top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
        QApplication::processEvents();
    }

    EmojiPicker* picker() {
        window->layout()->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return add(new EmojiPicker([this](const QString& emoji) { picked.append(emoji); }, [] { return makePlainLabel("Pick an emoji"); }));
    }

    QStringList picked;
};

TEST_F(EmojiPickerTest, SearchNarrowsTheGridAndAClickReportsThatEmojiOnceAndCloses) {
    EmojiPicker* button = picker();
    click(button, button->rect().center());
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->searchField()->hasFocus()) << "one types the search at once";
    const int all = panel->model()->rowCount();
    saveComposedScreenshots(window.get(), {button->popoverWindow()}, "emoji-picker-open");

    QTest::keyClicks(panel->searchField(), "cat face");
    QApplication::processEvents();
    const int cats = panel->model()->rowCount();
    ASSERT_GT(cats, 0);
    EXPECT_LT(cats, all);
    for (int row = 0; row < cats; ++row) EXPECT_TRUE(panel->model()->entry(row).name.contains("cat"));
    saveComposedScreenshots(window.get(), {button->popoverWindow()}, "emoji-picker-search");

    const QModelIndex second = panel->model()->index(1);
    const QString expected = panel->model()->entry(1).emoji;
    QListView* grid = panel->grid();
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
    EXPECT_EQ(picked, (QStringList{expected, QString::fromUtf8("\U0001F680")}));
}

TEST_F(EmojiPickerTest, EscapeClosesWithoutPickingAndTheFocusGoesBack) {
    EmojiPicker* button = picker();
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_TRUE(button->isPopoverShown());
    auto* panel = button->popoverWindow()->findChild<EmojiPickerPanel*>();
    // Into the grid and out again.
    QTest::keyClick(panel->searchField(), Qt::Key_Down);
    EXPECT_TRUE(panel->grid()->hasFocus());
    QTest::keyClick(panel->grid(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(button->isPopoverShown());
    EXPECT_TRUE(picked.isEmpty());
    EXPECT_TRUE(button->hasFocus());
}

class TeleportTest : public KitTest {};

TEST_F(TeleportTest, ViewsShownByTheLayersNameStackCentredAndLeaveTheRestClickable) {
    [[maybe_unused]] constexpr OrvaneUI kit{};
    window->layout()->setContentsMargins(0, 0, 0, 0);
    window->resize(400, 300);
    auto* content = new FixedPanel("Content", {400, 300}, systemGray);
    auto* corner = new QPushButton("Corner", content);
    corner->setGeometry(4, 4, 80, 28);
    add(teleportContainer(content));

    OverlayContainer* layer = OverlayContainer::named(corner, kTeleportContainerName);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->configuration(), (TeleportConfiguration{TeleportConfiguration::DisplayType::stacked,
                                                             TeleportConfiguration::QueueType::multiple,
                                                             TeleportConfiguration::IgnoresSafeArea::all}));
    EXPECT_EQ(layer->alignment(), Qt::AlignCenter);
    EXPECT_EQ(OverlayContainer::named(corner, "elsewhere"), nullptr);

    auto* large = new FixedPanel("Teleported", {200, 120}, accentColor);
    auto* small = new FixedPanel("On top", {100, 40}, primaryLabelColor);
    large->setFillOpacity(1);
    small->setFillOpacity(0.5);
    layer->present(large);
    layer->present(small);
    QApplication::processEvents();
    EXPECT_EQ(layer->shownViews().size(), 2u) << "several at once";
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
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, corner->mapTo(window.get(), corner->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(clicks, 1);

    layer->dismiss(large);
    layer->dismiss(small);
    QApplication::processEvents();
    EXPECT_TRUE(layer->shownViews().empty());
    EXPECT_FALSE(layer->isVisible());
}

}  // namespace
