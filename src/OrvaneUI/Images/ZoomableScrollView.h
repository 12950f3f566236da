#pragma once

// A scroll area over a document of a given size that the user can scroll both ways and magnify
// (Ctrl + wheel, pinch). Each update with a non-zero size fits the whole document into the
// visible area and widens the zoom range around that fit; a document smaller than the area
// stays in its middle.

#include <QAbstractScrollArea>
#include <QSizeF>

#include <functional>

#include "OrvaneUI/Images/ZoomGeometry.h"

class QPainter;

namespace orvane::ui {

class ZoomableScrollView : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Draws the document into the rectangle (0, 0, size) in document points.
    using Content = std::function<void(QPainter& painter, const QSizeF& size)>;

    explicit ZoomableScrollView(QWidget* parent = nullptr);

    // The update: the new document replaces the old one, then the magnification is re-fitted
    // unless the size is zero or the area has not been laid out.
    void update(const QSizeF& size, Content content);
    using QAbstractScrollArea::update;

    qreal magnification() const noexcept { return magnification_; }
    qreal minimumMagnification() const noexcept { return minimum_; }
    qreal maximumMagnification() const noexcept { return maximum_; }
    QSizeF documentSize() const noexcept { return size_; }
    // Sets the magnification within the limits in force, keeping `anchor` (viewport point) still.
    void setMagnification(qreal magnification, QPointF anchor = {});
    // The document rectangle seen through the viewport, in document points.
    QRectF documentVisibleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();

    QSizeF size_;
    Content content_;
    qreal magnification_ = 1.0;
    qreal minimum_ = kInitialMinimumMagnification;
    qreal maximum_ = kInitialMaximumMagnification;
};

}  // namespace orvane::ui
