/*
 * Draws thumbnails in widgets that show a placeholder until an image is ready. The base view swaps
 * between the two and, whenever it is shown without an image, calls a hook where the subclasses
 * start their work. One subclass loads from a URL, another scales an image it already holds on the
 * next event loop turn, and a variant of the latter goes through the shared memo first. All of
 * them end in setShownImage(), which removes the placeholder and repaints.
 */
#include "OrvaneUI/Images/ThumbnailViews.h"

#include <QPainter>
#include <QTimer>

#include "OrvaneUI/Images/RemoteImageTask.h"
#include "OrvaneUI/Desktop/ScreenGeometry.h"
#include "OrvaneUI/Images/ThumbnailMemo.h"

namespace orvane::ui {
namespace {

// The image scaled to cover `target` keeping its aspect ratio, centred (the overflow is cut).
QRectF fillRect(const QSizeF& image, const QRectF& target) {
    // An empty image has no aspect ratio to keep.
    if (image.isEmpty()) return target;
    // A 200 x 100 image for a 50 x 50 target becomes 100 x 50, centred at x from -25 to 75, so 25
    // is cut on each side.
    const QSizeF scaled = image.scaled(target.size(), Qt::KeepAspectRatioByExpanding);
    QRectF rect(QPointF(), scaled);
    rect.moveCenter(target.center());
    return rect;
}

}  // namespace

PlaceholderImageView::PlaceholderImageView(QWidget* parent) : QWidget(parent) {}

void PlaceholderImageView::setPlaceholder(PlaceholderFactory factory) {
    placeholderFactory_ = std::move(factory);
    // While an image is shown the new factory is only remembered, and used if the image is taken
    // away again.
    if (!shownImage_) rebuildPlaceholder();
}

void PlaceholderImageView::setShownImage(std::optional<QImage> image) {
    shownImage_ = std::move(image);
    if (shownImage_) {
        delete placeholder_;
    } else {
        rebuildPlaceholder();
    }
    update();
}

void PlaceholderImageView::rebuildPlaceholder() {
    delete placeholder_;
    if (placeholderFactory_) {
        placeholder_ = placeholderFactory_();
        // The factory may be unset or return null; the view then stays blank until an image comes.
        if (placeholder_) {
            placeholder_->setParent(this);
            placeholder_->setGeometry(rect());
            // Needed because setParent() hides the widget it moves.
            placeholder_->show();
        }
    }
}

void PlaceholderImageView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show without an image, so a failed load is tried again the next time the view
    // appears.
    if (!shownImage_) placeholderShown();
}

void PlaceholderImageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (placeholder_) placeholder_->setGeometry(rect());
}

AsyncThumbnailImage::AsyncThumbnailImage(std::optional<QUrl> url, QWidget* parent)
    : PlaceholderImageView(parent), url_(std::move(url)) {}

AsyncThumbnailImage& AsyncThumbnailImage::placeholder(PlaceholderFactory factory) {
    setPlaceholder(std::move(factory));
    return *this;
}

// Read when a load starts; a change made later does not affect the load under way.
AsyncThumbnailImage& AsyncThumbnailImage::preferThumbnailSize(QSize size) {
    config_->preferThumbnailSize = size;
    return *this;
}

// The setters record changes instead of applying them. imageOptions() replays them in call order
// at each paint, so the later of two calls to the same setter wins.
AsyncThumbnailImage& AsyncThumbnailImage::resizable(QMargins capInsets, ResizingMode mode) {
    configurations_.push_back([capInsets, mode](ImageOptions& options) {
        options.resizable = true;
        options.capInsets = capInsets;
        options.resizingMode = mode;
    });
    update();
    return *this;
}

AsyncThumbnailImage& AsyncThumbnailImage::renderingMode(std::optional<RenderingMode> mode) {
    configurations_.push_back([mode](ImageOptions& options) { options.renderingMode = mode; });
    update();
    return *this;
}

AsyncThumbnailImage& AsyncThumbnailImage::interpolation(Interpolation interpolation) {
    configurations_.push_back([interpolation](ImageOptions& options) { options.interpolation = interpolation; });
    update();
    return *this;
}

AsyncThumbnailImage& AsyncThumbnailImage::antialiased(bool antialiased) {
    configurations_.push_back([antialiased](ImageOptions& options) { options.antialiased = antialiased; });
    update();
    return *this;
}

AsyncThumbnailImage::ImageOptions AsyncThumbnailImage::imageOptions() const {
    ImageOptions options;
    for (const Configuration& configure : configurations_) configure(options);
    return options;
}

void AsyncThumbnailImage::placeholderShown() {
    // Hiding and showing the view during a load must not start a second one.
    if (!url_ || loading_) return;
    loading_ = true;
    const QUrl url = *url_;
    const std::optional<QSize> preferred = config_->preferThumbnailSize;
    if (preferred) {
        // A hit needs neither the network nor a new scaling. Without a preferred size the memo is
        // not used at all, because its key includes the size.
        if (auto memoised = ThumbnailMemo::shared().find(ThumbnailMemo::sourceKey(url), *preferred)) {
            loading_ = false;
            setShownImage(std::move(memoised));
            return;
        }
    }
    // The callback uses this view directly, relying on loadRemoteImage() to run it only while the
    // widget exists. It keeps the URL and size from the start of the load, so the thumbnail is
    // stored under the size it was scaled to.
    loadRemoteImage(this, url, [this, url, preferred](std::optional<QImage> image) {
        loading_ = false;
        if (!image) return;  // the placeholder stays
        if (preferred) {
            QImage thumbnail = resizedImage(*image, *preferred);
            ThumbnailMemo::shared().store(ThumbnailMemo::sourceKey(url), *preferred, thumbnail);
            setShownImage(std::move(thumbnail));
        } else {
            setShownImage(std::move(image));
        }
    });
}

void AsyncThumbnailImage::paintEvent(QPaintEvent*) {
    if (!shownImage()) return;
    const ImageOptions options = imageOptions();
    QImage image = *shownImage();
    if (options.renderingMode == RenderingMode::templateImage) {
        // Drawn as a template: the image's shape in the text colour.
        QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before drawing on it.
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawImage(0, 0, image);
        // SourceIn keeps the fill only where the image is opaque, scaled by its alpha: a
        // half-transparent pixel gets the text colour at half strength.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), palette().color(QPalette::WindowText));
        tint.end();
        image = tinted;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, options.interpolation != Interpolation::none);
    painter.setRenderHint(QPainter::Antialiasing, options.antialiased);
    if (options.resizable) {
        painter.drawImage(QRectF(rect()).marginsRemoved(options.capInsets.toMarginsF()), image);
    } else {
        // The size in widget units: 200 pixels at a device pixel ratio of 2 are drawn 100 wide.
        const QSizeF natural = QSizeF(image.size()) / image.devicePixelRatio();
        QRectF target(QPointF(), natural);
        target.moveCenter(QRectF(rect()).center());
        painter.drawImage(target, image);
    }
}

ThumbnailImage::ThumbnailImage(QImage sourceImage, QSize thumbnailSize, PlaceholderFactory placeholder, QWidget* parent)
    : PlaceholderImageView(parent), source_(std::move(sourceImage)), size_(thumbnailSize) {
    setPlaceholder(std::move(placeholder));
}

void ThumbnailImage::placeholderShown() {
    // One queued draw is enough, however often the view is shown before it runs.
    if (drawing_) return;
    drawing_ = true;
    // On the next turn, so the placeholder shows first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before drawing, so that a draw which yields no image can be repeated at the next
        // show.
        drawing_ = false;
        drawThumbnail();
    });
}

void ThumbnailImage::drawThumbnail() { setShownImage(resizedImage(source_, size_)); }

void ThumbnailImage::paintEvent(QPaintEvent*) {
    if (!shownImage()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The image is scaled to cover the view and may reach beyond its edges.
    painter.setClipRect(rect());
    painter.drawImage(fillRect(shownImage()->size(), rect()), *shownImage());
}

void ThumbnailImageWrapper::drawThumbnail() {
    ThumbnailMemo& memo = ThumbnailMemo::shared();
    // The key comes from the image itself, so views holding copies of one unmodified image find
    // each other's thumbnails.
    const QString key = ThumbnailMemo::sourceKey(source_);
    if (auto memoised = memo.find(key, size_)) {
        setShownImage(std::move(memoised));
        return;
    }
    QImage thumbnail = resizedImage(source_, size_);
    // When scaling fails the placeholder stays up and no entry remains, so the next show tries
    // again.
    if (thumbnail.isNull()) {
        memo.remove(key, size_);
        return;
    }
    memo.store(key, size_, thumbnail);
    setShownImage(std::move(thumbnail));
}

}  // namespace orvane::ui
