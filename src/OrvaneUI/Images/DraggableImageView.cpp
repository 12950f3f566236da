#include "OrvaneUI/Images/DraggableImageView.h"

#include <QApplication>
#include <QDrag>
#include <QGraphicsDropShadowEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

DraggableImageView::DraggableImageView(QImage image, QUrl sourceURL, QWidget* parent)
    : QWidget(parent), image_(std::move(image)), sourceURL_(std::move(sourceURL)) {
    runner_ = [](QDrag* drag) { return drag->exec(Qt::CopyAction, Qt::CopyAction); };
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(128, 128, 128));
    shadow->setBlurRadius(5);
    setGraphicsEffect(shadow);
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(tr("Image"));
}

void DraggableImageView::setImage(QImage image) {
    image_ = std::move(image);
    updateGeometry();
    update();
}

void DraggableImageView::setSourceURL(QUrl url) { sourceURL_ = std::move(url); }

QMimeData* DraggableImageView::makeDragData() const {
    // Only a file of this machine can be handed over as the file it came from.
    if (image_.isNull() || !sourceURL_.isLocalFile()) return nullptr;
    auto* data = new QMimeData;
    data->setUrls({sourceURL_});
    return data;
}

QSize DraggableImageView::sizeHint() const { return image_.isNull() ? QSize(64, 64) : image_.size(); }

QRect DraggableImageView::imageRect() const {
    if (image_.isNull()) return {};
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void DraggableImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image_);
}

void DraggableImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) pressedAt_ = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void DraggableImageView::mouseMoveEvent(QMouseEvent* event) {
    if (pressedAt_ && (event->buttons() & Qt::LeftButton) &&
        (event->position().toPoint() - *pressedAt_).manhattanLength() >= QApplication::startDragDistance()) {
        pressedAt_.reset();
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void DraggableImageView::mouseReleaseEvent(QMouseEvent* event) {
    pressedAt_.reset();
    QWidget::mouseReleaseEvent(event);
}

void DraggableImageView::startDrag() {
    QMimeData* data = makeDragData();
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QRect shown = imageRect();
    drag->setPixmap(QPixmap::fromImage(image_.scaled(shown.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->setHotSpot(QPoint(shown.width() / 2, shown.height() / 2));
    runner_(drag);
    drag->deleteLater();
}

}  // namespace orvane::ui
