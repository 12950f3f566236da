#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QTest>

#include "KitTestSupport.h"
#include "LayoutPanels.h"
#include "OrvaneUI/Layout/ResizableView.h"

namespace {

using namespace orvane::ui;
using namespace orvane::ui::testing;

// A row that gives the resizable view whatever it asks for, with the rest of the width beside it.
class ResizableViewTest : public KitTest {
protected:
    ResizableView* makeView(Qt::Orientation axis, Edge edge, std::optional<qreal> minSize,
                            std::optional<qreal> maxSize) {
        auto* view = new ResizableView(axis, edge, 200, minSize, maxSize,
                                       new FixedPanel("Resizable", {120, 80}, accentColor));
        host = std::make_unique<QWidget>();
        QBoxLayout* layout = axis == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(host.get()))
                                                    : static_cast<QBoxLayout*>(new QVBoxLayout(host.get()));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(view);
        layout->addStretch(1);
        setEnvironment<AnimationClockKey>(host.get(), &clock);
        host->resize(600, 500);
        host->show();
        QApplication::processEvents();
        return view;
    }

    // Presses the bar in its middle, moves the pointer by each step in turn (relative to the press,
    // on the screen: the bar moves with the edge it sits on), and releases it where the last step
    // ended unless `release` is false.
    void drag(ResizeBar* bar, std::vector<QPoint> steps, bool release = true) {
        const QPoint start = bar->mapToGlobal(bar->rect().center());
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(start));
        QPoint at = start;
        for (const QPoint& step : steps) {
            at = start + step;
            QTest::mouseMove(bar, bar->mapFromGlobal(at));
            QApplication::processEvents();
        }
        if (release) QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->mapFromGlobal(at));
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> host;
};

TEST_F(ResizableViewTest, DraggingTheTrailingStripResizesWithinTheBounds) {
    ResizableView* view = makeView(Qt::Horizontal, Edge::trailing, 100, 300);
    EXPECT_EQ(view->width(), 200);
    EXPECT_EQ(view->keptSize(), 200);
    ResizeBar* bar = view->bar();
    EXPECT_EQ(bar->geometry(), QRect(192, 0, 8, view->height()));  // over the right edge, full height
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeHorCursor);

    drag(bar, {{10, 0}, {30, 0}});
    EXPECT_EQ(view->width(), 230);
    drag(view->bar(), {{-80, 0}});
    EXPECT_EQ(view->width(), 150);

    // Past the maximum: shown at 300 while the kept size runs on, kept at 300 on release.
    drag(bar, {{100, 0}, {200, 0}}, false);
    EXPECT_EQ(view->keptSize(), 350);
    EXPECT_EQ(view->width(), 300);
    EXPECT_TRUE(bar->isResizing());
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    EXPECT_FALSE(bar->isResizing());
    EXPECT_EQ(view->keptSize(), 300);
    // Below the minimum: 100 shown and kept.
    drag(bar, {{-250, 0}});
    EXPECT_EQ(view->width(), 100);
    EXPECT_EQ(view->keptSize(), 100);

    // Once released, moves of the pointer reach nothing.
    QTest::mouseMove(bar, bar->rect().center() + QPoint(40, 0));
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 100);

    // Shown again, it starts again at its initial size.
    view->hide();
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->width(), 200);
    saveScreenshot(grabbed(host.get()), "resizable-view-light");
}

TEST_F(ResizableViewTest, EdgesAndAxes) {
    struct Case {
        const char* name;
        Qt::Orientation axis;
        Edge edge;
        QPoint move;
        int expected;  // the resized length after the drag
    };
    const Case cases[] = {
        {"leading: moving right narrows", Qt::Horizontal, Edge::leading, {30, 0}, 170},
        {"bottom: moving down grows", Qt::Vertical, Edge::bottom, {0, 40}, 240},
        {"top: moving down shrinks", Qt::Vertical, Edge::top, {0, 40}, 160},
        {"top on a width: nothing", Qt::Horizontal, Edge::top, {30, 30}, 200},
        {"trailing on a height: nothing", Qt::Vertical, Edge::trailing, {30, 30}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizableView* view = makeView(c.axis, c.edge, std::nullopt, std::nullopt);
        drag(view->bar(), {c.move});
        EXPECT_EQ(c.axis == Qt::Horizontal ? view->width() : view->height(), c.expected);
    }
    // Only a maximum: no lower bound but 0; a minimum above the maximum: the maximum.
    ResizableView* onlyMax = makeView(Qt::Horizontal, Edge::trailing, std::nullopt, 300);
    drag(onlyMax->bar(), {{-150, 0}});
    EXPECT_EQ(onlyMax->width(), 50);
    ResizableView* crossed = makeView(Qt::Horizontal, Edge::trailing, 250, 120);
    EXPECT_EQ(crossed->width(), 120);
    drag(crossed->bar(), {{-150, 0}});
    EXPECT_EQ(crossed->width(), 120);
    EXPECT_EQ(crossed->keptSize(), 120);
}

TEST_F(ResizableViewTest, ScreenshotDark) {
    QApplication::setPalette(kitPalette(true));
    ResizableView* view = makeView(Qt::Vertical, Edge::bottom, 100, 300);
    drag(view->bar(), {{0, 60}});
    EXPECT_EQ(view->height(), 260);
    saveScreenshot(grabbed(host.get()), "resizable-view-dark");
}

}  // namespace
