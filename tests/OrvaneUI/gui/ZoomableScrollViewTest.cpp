/*
 * Checks how a scroll view fits a document into its area, limits the magnification, zooms on Ctrl
 * + wheel and centres a document smaller than the area. Each test makes a view of fixed size,
 * hands it a document size with drawDocument through update(), and compares the result with
 * fitMagnification() or with the drawn pixels.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "OrvaneUI/Images/ZoomableScrollView.h"
#include "OrvaneUI/gui/KitTestSupport.h"

namespace orvane::ui {
namespace {

using namespace testing;

// The red part is half as wide and half as high, so for 800 x 600 it covers 400 x 300 at the top
// left and its corner marks the document's centre.
void drawDocument(QPainter& painter, const QSizeF& size) {
    painter.fillRect(QRectF(QPointF(), size), QColor(40, 90, 220));
    painter.fillRect(QRectF(QPointF(), size / 2), QColor(220, 60, 40));
}

class ZoomableScrollViewTest : public KitTest {
protected:
    // The size is fixed and the events processed first, so the viewport has its final size when a
    // test reads it.
    ZoomableScrollView* makeView() {
        auto* view = add(new ZoomableScrollView());
        view->setFixedSize(420, 320);
        QApplication::processEvents();
        return view;
    }
};

TEST_F(ZoomableScrollViewTest, AZeroSizeLeavesTheMagnificationAndItsLimitsAlone) {
    auto* view = makeView();
    view->update(QSizeF(0, 0), drawDocument);
    EXPECT_EQ(view->magnification(), 1.0);
    EXPECT_EQ(view->minimumMagnification(), kInitialMinimumMagnification);
    EXPECT_EQ(view->maximumMagnification(), kInitialMaximumMagnification);
}

TEST_F(ZoomableScrollViewTest, EachUpdateFitsTheDocumentAndZoomStaysWithinTheRange) {
    auto* view = makeView();
    // Taken before the first update, as the expected fit is worked out from the whole area without
    // scroll bars.
    const QSizeF clip(view->viewport()->size());
    view->update(QSizeF(800, 600), drawDocument);
    const auto range = fitMagnification(clip, QSizeF(800, 600));
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(view->magnification(), range->fit);
    EXPECT_DOUBLE_EQ(view->maximumMagnification(), range->maximum);
    view->update(QSizeF(800, 600), drawDocument);
    EXPECT_DOUBLE_EQ(view->magnification(), range->fit) << "a second update gives the same fit";
    QApplication::processEvents();
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << "a fitted document has nothing to scroll";
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());

    // Values outside the range are clamped to the nearer limit, not ignored: 1000 gives the
    // maximum and 0 the minimum.
    view->setMagnification(1000);
    EXPECT_DOUBLE_EQ(view->magnification(), range->maximum);
    view->setMagnification(0);
    EXPECT_DOUBLE_EQ(view->magnification(), range->minimum);

    // Ctrl + wheel zooms in around the pointer.
    view->update(QSizeF(800, 600), drawDocument);
    // An angle delta of 120 is one notch of an ordinary wheel. The update just before restored the
    // fit, so one notch must give fit * 1.25.
    QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_DOUBLE_EQ(view->magnification(), range->fit * 1.25);
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0) << "a magnified document scrolls";
    QApplication::processEvents();
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    saveScreenshot(grabbed(view), "zoomable-zoomed-in");
}

TEST_F(ZoomableScrollViewTest, ADocumentSmallerThanTheAreaStaysInTheMiddle) {
    auto* view = makeView();
    view->update(QSizeF(800, 600), drawDocument);
    view->setMagnification(view->minimumMagnification() * 10);  // far smaller than the area
    const QRectF visible = view->documentVisibleRect();
    // The visible rectangle is in document coordinates: an area larger than the document starts
    // left of 0, and its centre is half of 800 x 600.
    EXPECT_LT(visible.left(), 0);
    EXPECT_NEAR(visible.center().x(), 400, 1);
    EXPECT_NEAR(visible.center().y(), 300, 1);
    saveScreenshot(grabbed(view), "zoomable-zoomed-out");
    const QImage shot = grabbed(view);
    // The exact middle is the red corner, so the sample is taken 6 points right of and below it.
    const QPoint middle(view->viewport()->width() / 2 + 6, view->viewport()->height() / 2 + 6);  // inside the blue
    EXPECT_TRUE(closeColors(shot.pixelColor(middle), QColor(40, 90, 220), 10)) << "the document is drawn in the middle";
}

}  // namespace
}  // namespace orvane::ui
