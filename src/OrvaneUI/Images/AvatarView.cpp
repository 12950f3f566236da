#include "OrvaneUI/Images/AvatarView.h"

#include <QFontMetricsF>

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "OrvaneUI/Images/RemoteImageTask.h"

namespace orvane::ui {

AvatarView::AvatarView(std::optional<QUrl> url, const QString& name, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), name_(name) {
    applyConfig();
}

AvatarView::AvatarView(std::optional<QUrl> url, QWidget* fallbackView, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), fallbackView_(fallbackView) {
    if (fallbackView_) fallbackView_->setParent(this);
    applyConfig();
}

std::optional<QUrl> AvatarView::urlFromString(const std::optional<QString>& urlString) {
    const QUrl url(urlString.value_or(QString()), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

AvatarView& AvatarView::size(qreal size) {
    config_->size = size;
    applyConfig();
    return *this;
}

AvatarView& AvatarView::shape(AvatarShape shape) {
    config_->shape = shape;
    applyConfig();
    return *this;
}

AvatarView& AvatarView::bgColor(const QColor& color) {
    config_->bgColor = color;
    applyConfig();
    return *this;
}

void AvatarView::applyConfig() {
    const int side = static_cast<int>(std::ceil(config_->size));
    setFixedSize(side, side);
    if (fallbackView_) {
        fallbackView_->adjustSize();
        QRect frame(QPoint(), fallbackView_->sizeHint().boundedTo(QSize(side, side)));
        frame.moveCenter(rect().center());
        fallbackView_->setGeometry(frame);
        fallbackView_->setVisible(!image_);
    }
    update();
}

QFont AvatarView::fallbackFont() const {
    QFont font = this->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(config_->size * 0.5))));
    font.setWeight(QFont::Normal);
    return font;
}

qreal AvatarView::cornerRadius(qreal size) { return std::ceil(std::sqrt(size)); }

QPainterPath AvatarView::shapePath(AvatarShape shape, qreal size) {
    QPainterPath path;
    const QRectF square(0, 0, size, size);
    switch (shape) {
        case AvatarShape::circle: path.addEllipse(square); break;
        case AvatarShape::rounded: path.addRoundedRect(square, cornerRadius(size), cornerRadius(size)); break;
        case AvatarShape::tile: path.addRect(square); break;
    }
    return path;
}

QSize AvatarView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(config_->size));
    return {side, side};
}

void AvatarView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!loadStarted_) startLoading();
}

void AvatarView::startLoading() {
    loadStarted_ = true;
    if (!url_) return;
    loadRemoteImage(this, *url_, [this](std::optional<QImage> image) {
        if (!image) return;
        image_ = std::move(image);
        if (fallbackView_) fallbackView_->hide();
        update();
    });
}

void AvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal side = config_->size;
    painter.setClipPath(shapePath(config_->shape, side));
    const QRectF square(0, 0, side, side);
    if (image_) {
        painter.drawImage(square, *image_);  // stretched over the square whatever its aspect
        return;
    }
    painter.fillPath(shapePath(config_->shape, side), config_->bgColor);
    if (!fallbackView_) {
        // A longer text (a "+100" counter) is made smaller until it fits inside the shape, with a
        // little room on each side, rather than being cut at the edges.
        QFont font = fallbackFont();
        const qreal room = side * 0.8;
        const qreal wide = QFontMetricsF(font).horizontalAdvance(name_);
        if (wide > room && wide > 0) font.setPixelSize(std::max(1, static_cast<int>(std::floor(font.pixelSize() * room / wide))));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(square, Qt::AlignCenter, name_);
    }
}

}  // namespace orvane::ui
