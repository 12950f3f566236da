#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/Decorations.h"
#include "OrvaneUI/Layout/FlexStack.h"
#include "OrvaneUI/Layout/Responsive.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// A window `size` large whose only content is `content`, filling it.
std::unique_ptr<QWidget> hostFilling(QWidget* content, QSize size) {
    auto host = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    host->resize(size);
    host->show();
    QApplication::processEvents();
    return host;
}

void resizeHost(QWidget* host, QSize size) {
    host->resize(size);
    QApplication::processEvents();
}

class ResponsiveTest : public KitTest {
protected:
    void TearDown() override {
        ResponsiveRule::shared() = {500, 1200};
        KitTest::TearDown();
    }
};

TEST_F(ResponsiveTest, ContentIsBuiltForCompactFirstThenForEachNewClass) {
    std::vector<UISizeClass> built;
    QLabel* latest = nullptr;
    auto* responsiveView = new Responsive([&](UISizeClass sizeClass) {
        built.push_back(sizeClass);
        latest = new QLabel(rawValue(sizeClass));
        return latest;
    });
    EXPECT_EQ(built, std::vector<UISizeClass>{UISizeClass::compact});  // the starting width of 10

    auto host = hostFilling(responsiveView, {800, 100});
    EXPECT_EQ(built, (std::vector<UISizeClass>{UISizeClass::compact, UISizeClass::regular}));
    EXPECT_EQ(uiSizeClass(latest), UISizeClass::regular);
    // Across the border and back; a resize within a class builds nothing.
    resizeHost(host.get(), {499, 100});
    resizeHost(host.get(), {300, 100});
    resizeHost(host.get(), {500, 100});
    EXPECT_EQ(built, (std::vector<UISizeClass>{UISizeClass::compact, UISizeClass::regular, UISizeClass::compact,
                                               UISizeClass::regular}));
    EXPECT_EQ(responsiveView->view()->current(), latest);  // the earlier widgets are gone

    // Outside every measuring container the class is compact.
    QWidget outside;
    EXPECT_EQ(uiSizeClass(&outside), UISizeClass::compact);

    // A new shared rule counts from the next measurement on, not before.
    ResponsiveRule::shared() = {900, 1200};
    EXPECT_EQ(uiSizeClass(latest), UISizeClass::regular);
    resizeHost(host.get(), {600, 100});
    EXPECT_EQ(built.back(), UISizeClass::compact);
    // A rule that is not valid publishes nothing new.
    ResponsiveRule::shared() = {-1, 1200};
    const std::size_t builds = built.size();
    resizeHost(host.get(), {1000, 100});
    EXPECT_EQ(built.size(), builds);
}

TEST_F(ResponsiveTest, ScreenshotsOfBothClasses) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        for (const int width : {320, 640}) {
            auto* view = new Responsive([](UISizeClass sizeClass) -> QWidget* {
                auto* row = new QWidget;
                QBoxLayout* layout = sizeClass == UISizeClass::regular
                                         ? static_cast<QBoxLayout*>(new QHBoxLayout(row))
                                         : static_cast<QBoxLayout*>(new QVBoxLayout(row));
                layout->addWidget(new FixedPanel("Main", {120, 60}, accentColor));
                layout->addWidget(new FixedPanel(rawValue(sizeClass), {120, 60}, systemGray));
                return row;
            });
            auto host = hostFilling(view, {width, 160});
            saveScreenshot(grabbed(host.get()), QStringLiteral("responsive-%1-%2")
                                                    .arg(width > 500 ? "regular" : "compact", dark ? "dark" : "light"));
        }
    }
}

TEST_F(ResponsiveTest, HStackPlacesIdealSizesFromTheTopLeftWithoutSpacing) {
    QWidget row;
    auto* stack = new ResponsiveHStack({500, 1200}, &row);
    stack->setContentsMargins(10, 20, 0, 0);
    std::vector<FixedPanel*> panels;
    for (const int width : {40, 60, 80}) {
        panels.push_back(new FixedPanel(QString::number(width), {width, 30}, accentColor));
        stack->addWidget(panels.back());
    }
    EXPECT_EQ(stack->sizeHint(), QSize(0, 0));  // it takes the space it is given
    row.resize(150, 100);
    row.show();
    QApplication::processEvents();
    EXPECT_EQ(panels[0]->geometry(), QRect(10, 20, 40, 30));
    EXPECT_EQ(panels[1]->geometry(), QRect(50, 20, 60, 30));
    EXPECT_EQ(panels[2]->geometry(), QRect(110, 20, 80, 30));  // past the right edge: no wrapping
    EXPECT_EQ(stack->rule(), (ResponsiveRule{500, 1200}));
}

using FlexStackTest = KitTest;

TEST_F(FlexStackTest, WrapsAtTheOfferedWidthAndKeepsPreferredSizes) {
    auto* content = new QWidget;
    auto* flow = new FlexStack(8, 10, content);
    std::vector<FixedPanel*> items;
    for (const int width : {40, 40, 40, 150, 30}) {
        items.push_back(new FixedPanel(QString::number(width), {width, 20}, accentColor));
        flow->addWidget(items.back());
    }
    // No width: one row.
    EXPECT_EQ(content->sizeHint(), QSize(40 * 3 + 150 + 30 + 4 * 10, 20));
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(100), 20 + 8 + 20 + 8 + 20 + 8 + 20);  // [40 40] [40] [150] [30]

    auto host = hostFilling(content, {100, 200});
    EXPECT_EQ(flow->rows(), (std::vector<std::vector<int>>{{0, 1}, {2}, {3}, {4}}));
    EXPECT_EQ(items[1]->geometry(), QRect(50, 0, 40, 20));
    EXPECT_EQ(items[2]->geometry(), QRect(0, 28, 40, 20));
    // Wider than the row: alone, at its own width, clipped by the container.
    EXPECT_EQ(items[3]->geometry(), QRect(0, 56, 150, 20));
    EXPECT_EQ(items[4]->geometry(), QRect(0, 84, 30, 20));

    // Wider: the placement follows the new measurement.
    resizeHost(host.get(), {400, 200});
    EXPECT_EQ(flow->rows(), (std::vector<std::vector<int>>{{0, 1, 2, 3, 4}}));
    EXPECT_EQ(items[4]->geometry(), QRect(310, 0, 30, 20));
    // A grown item is measured again.
    items[0]->setPreferred({200, 30});
    QApplication::processEvents();
    EXPECT_EQ(flow->rows(), (std::vector<std::vector<int>>{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(items[3]->geometry(), QRect(0, 38, 150, 20));
    // A hidden item takes no room and no gap: the next one starts the row, and the one-row
    // width counts the gaps between shown items only.
    items[0]->hide();
    QApplication::processEvents();
    EXPECT_EQ(items[1]->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(items[2]->geometry().topLeft(), QPoint(50, 0));
    EXPECT_EQ(content->sizeHint().width(), 40 * 2 + 150 + 30 + 3 * 10);
}

TEST_F(FlexStackTest, ScreenshotsOfWrappedTags) {
    for (const bool dark : {false, true}) {
        QApplication::setPalette(kitPalette(dark));
        auto* content = new QWidget;
        auto* flow = new FlexStack(6, 6, content);
        flow->setContentsMargins(8, 8, 8, 8);
        for (const char* tag : {"layout", "flow", "wrapping rows", "tags", "a rather long tag that wraps alone",
                                "kit", "six", "seven"}) {
            flow->addWidget(new CapsuleTag(QString::fromUtf8(tag)));
        }
        auto host = hostFilling(content, {240, 140});
        saveScreenshot(grabbed(host.get()), dark ? "flex-stack-dark" : "flex-stack-light");
    }
}

}  // namespace
