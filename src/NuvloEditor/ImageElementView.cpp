/*
 * Shows one image element in one of three forms chosen once by the constructor: a picture from
 * memory, a picture loaded from an address inside a viewer, or a failure text. For an address, the
 * first show event starts the preview load; its result is stored in image_, the picture is
 * refreshed, and imageChanged tells the owner. ImagePicture does the drawing and reads the image,
 * content mode and badge state straight from its owner, so it has to be refreshed whenever image_
 * changes.
 */
#include "NuvloEditor/ImageElementView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "NuvloEditor/ImageRenditions.h"
#include "OrvaneUI/Images/ImageViewer.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"
#include "OrvaneUI/Images/RemoteImageTask.h"

namespace nuvlo::editor {

namespace {

// Scales the image and centres it on the frame. A 400 x 200 image in a 100 x 100 frame becomes 100
// x 50 at y 25 when fitted, or 200 x 100 at x -50 when filling, where the sides fall outside the
// clip. An empty image or frame gives back the frame.
QRectF fittedRect(QSizeF image, const QRectF& frame, ContentMode mode) {
    if (image.isEmpty() || frame.isEmpty()) return frame;
    const QSizeF scaled = image.scaled(frame.size(), mode == ContentMode::fit ? Qt::KeepAspectRatio
                                                                            : Qt::KeepAspectRatioByExpanding);
    QRectF target(QPointF(), scaled);
    target.moveCenter(frame.center());
    return target;
}

QImage imageOf(const core::SharedRGBAImage& pixels) {
    // QImage trusts the size it is told, so a buffer shorter than four bytes per pixel is refused
    // with a null image. The product is taken in size_t because it could overflow an int.
    if (!pixels || pixels->width <= 0 || pixels->height <= 0 ||
        pixels->bytes.size() < static_cast<std::size_t>(pixels->width) * static_cast<std::size_t>(pixels->height) * 4) {
        return {};
    }
    // The image reads the shared pixels in place and keeps them alive while it exists.
    auto* keeper = new core::SharedRGBAImage(pixels);
    // QImage runs the cleanup function once the last copy sharing this data is gone, and that
    // releases the keeper's hold on the pixels.
    return QImage(
        pixels->bytes.data(), pixels->width, pixels->height, pixels->width * 4, QImage::Format_RGBA8888,
        [](void* info) { delete static_cast<core::SharedRGBAImage*>(info); }, keeper);
}

}  // namespace

// The drawn image, or the shimmering placeholder while there is none; the "GIF" badge at the
// bottom right.
class ImagePicture : public QWidget {
public:
    ImagePicture(ImageElementView* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
        shimmer_.setStartValue(0.0);
        shimmer_.setEndValue(1.0);
        shimmer_.setDuration(1500);
        // -1 loops without end; refresh or hiding stops it.
        shimmer_.setLoopCount(-1);
        QObject::connect(&shimmer_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Makes the animation match the state: it runs only while the widget is visible and has no
    // image. Call it after image_ is set, since it reads that value.
    void refresh() {
        if (owner_->image_ || !isVisible()) {
            shimmer_.stop();
        } else if (shimmer_.state() != QAbstractAnimation::Running) {
            shimmer_.start();
        }
        update();
    }

protected:
    void showEvent(QShowEvent*) override { refresh(); }
    // A hidden placeholder needs no repaints; showEvent starts the sweep again if the image is
    // still missing.
    void hideEvent(QHideEvent*) override { shimmer_.stop(); }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(rect());
        if (owner_->image_) {
            const QImage& image = *owner_->image_;
            painter.drawImage(fittedRect(QSizeF(image.size()), QRectF(rect()), owner_->contentMode_), image);
        } else {
            // A grey rectangle with a lighter band sweeping across it.
            const QColor base = orvane::ui::withOpacity(orvane::ui::systemGray(), 0.25);
            painter.fillRect(rect(), base);
            const qreal band = 0.3 * width();
            // The band starts just outside the left edge and ends just past the right one, so the
            // loop restarts unseen. At width 200 it is 60 wide and x runs from -60 to 200.
            const qreal x = -band + shimmer_.currentValue().toReal() * (width() + band);
            QLinearGradient gradient(x, 0, x + band, 0);
            gradient.setColorAt(0, Qt::transparent);
            gradient.setColorAt(0.5, orvane::ui::withOpacity(Qt::white, 0.35));
            gradient.setColorAt(1, Qt::transparent);
            painter.fillRect(QRectF(x, 0, band, height()), gradient);
        }
        if (owner_->showsGIFBadge()) {
            QFont font = this->font();
            font.setBold(true);
            painter.setFont(font);
            const QFontMetrics metrics(font);
            // The extra 16 and 8 leave 8 px beside the text and 4 px above and below it.
            const QSize badge(metrics.horizontalAdvance(QStringLiteral("GIF")) + 16, metrics.height() + 8);
            const QRect box(width() - badge.width() - 4, height() - badge.height() - 4, badge.width(), badge.height());
            QPainterPath path;
            path.addRoundedRect(QRectF(box), 4, 4);
            painter.fillPath(path, orvane::ui::withOpacity(orvane::ui::windowBackgroundColor(), 0.9));
            painter.setPen(orvane::ui::primaryLabelColor());
            painter.drawText(box, Qt::AlignCenter, QStringLiteral("GIF"));
        }
    }

private:
    ImageElementView* owner_;
    QVariantAnimation shimmer_;
};

ImageElementView::ImageElementView(core::element::ImageElement element, ContentMode contentMode, QWidget* parent)
    : QWidget(parent), element_(std::move(element)), contentMode_(contentMode) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // An image in memory sets no addresses, so showing it starts no load and it gets no viewer. If
    // its pixels are unusable, image_ stays empty and the placeholder is drawn.
    if (const auto* local = element_.value.local()) {
        QImage image = imageOf(local->image);
        if (!image.isNull()) image_ = std::move(image);
        picture_ = new ImagePicture(this, this);
        layout->addWidget(picture_);
        return;
    }
    const auto* stored = element_.value.air();
    const auto url = stored ? storedImageURL(stored->url) : std::nullopt;
    // Covers both a stored text that gives no URL and an element with no stored value; in the
    // second case the address label is empty.
    if (!url) {
        failure_ = new QWidget(this);
        auto* lines = new QVBoxLayout(failure_);
        lines->setAlignment(Qt::AlignCenter);
        QLabel* address = orvane::ui::makePlainLabel(stored ? QString::fromStdString(stored->url) : QString(), failure_);
        QLabel* message = orvane::ui::makePlainLabel(QStringLiteral("Image load failed: nil"), failure_);
        QFont italic = message->font();
        italic.setItalic(true);
        message->setFont(italic);
        for (QLabel* label : {address, message}) {
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            orvane::ui::setForegroundColor(label, QColor(0xFF, 0x3B, 0x30));
            lines->addWidget(label);
        }
        layout->addWidget(failure_);
        return;
    }
    const ImageRenditions renditions(*url);
    previewURL_ = renditions.previewURL;
    viewerURL_ = renditions.url;
    // The picture gets no parent here because it is handed to the viewer on the next line, and the
    // viewer goes into the layout.
    picture_ = new ImagePicture(this, nullptr);
    holder_ = new orvane::ui::ImageViewer(picture_, nullptr, renditions.url, std::nullopt, std::nullopt,
                                          orvane::ui::ImageViewer::ImageRenderer::animatableCached, this);
    layout->addWidget(holder_);
}

// Judged by the preview address, so an image in memory has no badge.
bool ImageElementView::showsGIFBadge() const noexcept { return previewURL_ && isGIF(*previewURL_); }

// The gallery uses this for the height of a single image whose element carries no size.
std::optional<QSizeF> ImageElementView::loadedSize() const {
    if (image_ && !image_->isNull()) return QSizeF(image_->size());
    return std::nullopt;
}

void ImageElementView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loading waits until the view is shown. A failed load leaves image_ empty, so the next show
    // event tries again.
    if (!image_ && previewURL_) loadPreview();
}

void ImageElementView::loadPreview() {
    // Hiding and showing the view during a load would otherwise start a second request.
    if (loading_) return;
    loading_ = true;
    orvane::ui::loadRemoteImage(this, *previewURL_, [this](std::optional<QImage> image) {
        loading_ = false;
        if (!image) return;  // the placeholder stays
        image_ = std::move(image);
        // The cast holds because a preview address is set only in the constructor branch that also
        // creates an ImagePicture. image_ is assigned first, as both refresh and the gallery's
        // layout after the signal read it.
        static_cast<ImagePicture*>(picture_)->refresh();
        emit imageChanged();
    });
}


}  // namespace nuvlo::editor
