#include "Nuvlo_Capture/AISession/ToolAvatarView.h"

#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Images/RemoteImageTask.h"

namespace nuvlo::capture {

ToolAvatarView::ToolAvatarView(Value value, QWidget* parent) : QWidget(parent), value_(std::move(value)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToolAvatarView::setValue(Value value) {
    if (value == value_) return;
    value_ = std::move(value);
    logo_.reset();
    loadStarted_ = false;
    updateGeometry();
    update();
    if (isVisible()) startLoading();
}

QImage ToolAvatarView::defaultPicture(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = side;
    // A four-pointed spark in the accent purple.
    QPainterPath spark;
    spark.moveTo(s * 0.5, 0);
    spark.quadTo(s * 0.56, s * 0.44, s, s * 0.5);
    spark.quadTo(s * 0.56, s * 0.56, s * 0.5, s);
    spark.quadTo(s * 0.44, s * 0.56, 0, s * 0.5);
    spark.quadTo(s * 0.44, s * 0.44, s * 0.5, 0);
    painter.fillPath(spark, QColor(0xA8, 0x55, 0xF7));
    return image;
}

QSize ToolAvatarView::sizeHint() const {
    const int side = value_.size;
    if (logo_ && logo_->height() > 0) {
        return QSize(std::max(1, int(std::lround(double(logo_->width()) * side / logo_->height()))), side);
    }
    return QSize(side, side);
}

void ToolAvatarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startLoading();
}

void ToolAvatarView::startLoading() {
    if (loadStarted_ || !value_.url) return;
    const QString scheme = value_.url->scheme().toLower();
    if (scheme != "https" && scheme != "http") return;  // the default picture stays
    loadStarted_ = true;
    orvane::ui::loadRemoteImage(this, *value_.url, [this](std::optional<QImage> image) {
        if (!image || image->isNull()) return;
        logo_ = std::move(image);
        updateGeometry();
        update();
    });
}

void ToolAvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setClipPath(clip);
    if (logo_) {
        const QSizeF fitted = QSizeF(logo_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                            fitted.height());
        painter.drawImage(target, *logo_);
        return;
    }
    const double inset = value_.size / 4.0;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const double side = std::min(box.width(), box.height());
    if (side <= 0) return;
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    const qreal ratio = devicePixelRatioF();
    QImage picture = defaultPicture(int(std::ceil(side * ratio)));
    painter.drawImage(target, picture);
}

}  // namespace nuvlo::capture
