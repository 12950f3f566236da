#include "Nuvlo_Capture/AISession/ImageElementView.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <vector>
#include <cmath>
#include <utility>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/AISession/ImageElementGeometry.h"
#include "Nuvlo_Capture/AISession/Shimmer.h"
#include "Nuvlo_Capture/AISession/ThumbnailBudget.h"
#include "Nuvlo_Capture/Analytics/AnalyticsEvent.h"
#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Images/ImageViewer.h"
#include "OrvaneUI/Layout/LayoutValues.h"
#include "OrvaneUI/Images/RemoteImageTask.h"

namespace nuvlo::capture {

namespace {

// The scale at which `image` covers `pixels`; above 1 it would be enlarged.
double coverFactor(const QImage& image, QSize pixels) {
    return std::max(double(pixels.width()) / image.width(), double(pixels.height()) / image.height());
}

// `image` scaled to cover `pixels`. Smoothing smears a capture of a few pixels, enlarged to its
// box, into a blur; enlarged twice or more, each of its pixels becomes a sharp block instead.
QImage covering(const QImage& image, QSize pixels) {
    const auto mode = coverFactor(image, pixels) >= 2.0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return image.scaled(pixels, Qt::KeepAspectRatioByExpanding, mode);
}

// The in-memory image scaled to cover `pixels`; runs on a worker. The QImage only borrows the
// shared pixels, which the captured pointer keeps alive.
QImage thumbnailOf(const core::SharedRGBAImage& image, QSize pixels) {
    if (!image || image->width <= 0 || image->height <= 0 ||
        image->bytes.size() < std::size_t(image->width) * std::size_t(image->height) * 4) {
        return {};
    }
    const QImage borrowed(image->bytes.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
    return covering(borrowed, pixels);
}

// The loaded image reduced to what covers `pixels`, the frame it is drawn in; the image itself
// when it is no larger. A screen-sized capture decodes to about 8 MB, and a conversation keeps
// every row it shows.
QImage reducedForDisplay(const QImage& image, QSize pixels) {
    if (image.isNull() || pixels.width() < 1 || pixels.height() < 1) return image;
    const double factor = coverFactor(image, pixels);
    if (factor >= 1.0) return image;
    const QSize size(std::max(pixels.width(), int(std::ceil(image.width() * factor))),
                     std::max(pixels.height(), int(std::ceil(image.height() * factor))));
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

ImageElementView::ImageElementView(core::CardElement::ImageElement element, bool fill,
                                   const AISessionServices* services, QWidget* parent)
    : QWidget(parent), element_(std::move(element)), fill_(fill), services_(services) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (const auto* local = std::get_if<core::CardElement::LocalImageElement>(&element_.value)) {
        localPixels_ = local->image;
    } else {
        const auto& air = std::get<core::CardElement::AirImageElement>(element_.value);
        const std::string urlString = air.args ? air.args->urlString.value_or("") : "";
        fullURL_ = ImageElementGeometry::webURL(urlString);
        thumbnailURL_ = ImageElementGeometry::thumbnailURL(urlString);
        setCursor(Qt::PointingHandCursor);
    }
    orvane::ui::onEnvironmentChange(this, [this] {
        scaledCache_.reset();
        updateGeometry();
        update();
    });
}

ImageElementView::~ImageElementView() {
    Shimmer::stop(this);
    if (services_) services_->resolvedThumbnailBudget().forget(this);
}

std::size_t ImageElementView::heldBytes() const {
    std::size_t total = 0;
    std::vector<qint64> counted;
    for (const std::optional<QImage>* copy : {&loaded_, &scaledCache_, &uploadCopy_, &localThumbnail_}) {
        if (!*copy || (*copy)->isNull()) continue;
        // A copy that is another's (a scaling to the size it already has) shares its pixels.
        if (std::find(counted.begin(), counted.end(), (*copy)->cacheKey()) != counted.end()) continue;
        counted.push_back((*copy)->cacheKey());
        total += static_cast<std::size_t>((*copy)->sizeInBytes());
    }
    return total;
}

void ImageElementView::reportHeldBytes() {
    if (!services_) return;
    services_->resolvedThumbnailBudget().drawn(this, heldBytes(), [this] { dropCopies(); }, [this] { return isOnScreen(); });
}

bool ImageElementView::isOnScreen() const {
    return isVisible() && !window()->isMinimized() && !visibleRegion().isEmpty();
}

void ImageElementView::dropCopies() {
    loaded_.reset();
    loadedReduced_ = false;
    reducedFor_ = QSize(0, 0);
    reloading_ = false;
    loadStarted_ = false;
    scaledCache_.reset();
    uploadCopy_.reset();
    localThumbnail_.reset();
    localThumbnailRequested_ = QSize();
}

bool ImageElementView::isLocal() const { return localPixels_ != nullptr; }

std::optional<QSizeF> ImageElementView::imageSize() const {
    if (localPixels_) return QSizeF(localPixels_->width, localPixels_->height);
    const auto& air = std::get<core::CardElement::AirImageElement>(element_.value);
    return ImageElementGeometry::imageSize(air.args ? air.args->urlString.value_or("") : "");
}

double ImageElementView::containerWidth() const { return orvane::ui::containerWidth(this); }

QSizeF ImageElementView::frameSize() const {
    const double width = containerWidth();
    if (fill_) return QSizeF(width, width);
    return ImageElementGeometry::displaySize(imageSize(), width);
}

QSize ImageElementView::framePixels() const {
    const QSizeF frame = frameSize();
    const qreal ratio = devicePixelRatioF();
    return QSize(int(std::ceil(frame.width() * ratio)), int(std::ceil(frame.height() * ratio)));
}

QSize ImageElementView::sizeHint() const {
    const QSizeF frame = frameSize();
    return QSize(int(std::lround(frame.width())), int(std::lround(frame.height())));
}

ImageElementView::Shows ImageElementView::shows() const {
    if (localPixels_ || loaded_) return Shows::image;
    return uploadCopy_ ? Shows::uploadCopy : Shows::shimmer;
}

void ImageElementView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    lookUpUploadCopy();
    startLoading();
    refreshShimmer();
}

void ImageElementView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    Shimmer::stop(this);
}

void ImageElementView::refreshShimmer() {
    if (shows() == Shows::shimmer && isVisible()) {
        Shimmer::start(this);
    } else {
        Shimmer::stop(this);
    }
}

void ImageElementView::lookUpUploadCopy() {
    if (localPixels_ || loaded_ || uploadCopy_ || !thumbnailURL_ || !services_) return;
    if (auto copy = services_->resolvedImageCache().find(ImageElementGeometry::withoutQuery(*thumbnailURL_))) {
        uploadCopy_ = std::move(*copy);
        scaledCache_.reset();
    }
}

void ImageElementView::startLoading() {
    if (localPixels_ || (loaded_ && !reloading_) || loadStarted_ || !thumbnailURL_) return;
    loadStarted_ = true;
    orvane::ui::loadRemoteImage(this, *thumbnailURL_, [this](std::optional<QImage> image) {
        reloading_ = false;
        // A failed load keeps the placeholder: the upload copy or the shimmer (or the reduced
        // copy, then not loaded again).
        if (!image || image->isNull()) {
            loadedReduced_ = false;
            return;
        }
        const QSize frame = framePixels();
        loaded_ = reducedForDisplay(*image, frame.expandedTo(reducedFor_));
        reducedFor_ = frame.expandedTo(reducedFor_);
        loadedReduced_ = loaded_->size() != image->size();
        scaledCache_.reset();
        refreshShimmer();
        update();
        // The remote copy is on screen: the in-memory copy of the upload is not needed again.
        if (uploadCopy_ && services_) {
            const QString key = ImageElementGeometry::withoutQuery(*thumbnailURL_);
            UploadedImageCache* cache = &services_->resolvedImageCache();
            QTimer::singleShot(0, this, [cache, key] { cache->remove(key); });
        }
        uploadCopy_.reset();
        // Held from now on, drawn or not: a row scrolled out of the window loads its image as the
        // window opens and may never be drawn.
        reportHeldBytes();
    });
}

const QImage& ImageElementView::scaledFor(const QImage& source, QSize pixels, std::optional<QImage>& cache) {
    if (!cache || cache->size() != pixels) {
        cache = covering(source, pixels);
    }
    return *cache;
}

void ImageElementView::paintEvent(QPaintEvent*) {
    const QSizeF frame = frameSize();
    if (frame.width() < 1 || frame.height() < 1) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(QPointF((width() - frame.width()) / 2, (height() - frame.height()) / 2), frame);
    painter.setClipRect(bounds);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = framePixels();

    if (localPixels_) {
        // Downscaling a screen-sized capture takes longer than a frame: it is made on a worker,
        // and the frame stays empty until it is there.
        if (!localThumbnail_ || localThumbnailRequested_ != pixels) requestLocalThumbnail(pixels);
        if (localThumbnail_) {
            const QSizeF drawn(localThumbnail_->width() / ratio, localThumbnail_->height() / ratio);
            painter.drawImage(QRectF(bounds.center().x() - drawn.width() / 2, bounds.center().y() - drawn.height() / 2,
                                     drawn.width(), drawn.height()),
                              *localThumbnail_);
            reportHeldBytes();
        }
        return;
    }

    // Copies the budget let go of are made again now that the view is drawn.
    if (!loaded_ && !uploadCopy_) {
        lookUpUploadCopy();
        startLoading();
    }

    // The frame grew past what the reduced copy covers: the image is loaded again for it, and
    // the reduced copy is drawn until then. The sizes asked for only grow, so this ends.
    if (loaded_ && loadedReduced_ && !reloading_ && coverFactor(*loaded_, pixels) > 1.0) {
        reducedFor_ = pixels.expandedTo(reducedFor_);
        reloading_ = true;
        loadStarted_ = false;
        startLoading();
    }
    const QImage* source = loaded_ ? &*loaded_ : uploadCopy_ ? &*uploadCopy_ : nullptr;
    // The black backdrop shows only around an image; while loading, the shimmer needs the light.
    if (fill_ && source && !source->isNull()) painter.fillRect(bounds, Qt::black);
    if (!source || source->isNull()) {
        Shimmer::paint(painter, bounds, palette().color(QPalette::WindowText));
        return;
    }
    const QImage& scaled = scaledFor(*source, pixels, scaledCache_);
    // Centred, covering the frame; the clip cuts what sticks out.
    const QSizeF drawn(scaled.width() / ratio, scaled.height() / ratio);
    painter.drawImage(QRectF(bounds.center().x() - drawn.width() / 2, bounds.center().y() - drawn.height() / 2,
                             drawn.width(), drawn.height()),
                      scaled);
    reportHeldBytes();
}

void ImageElementView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !localPixels_ && rect().contains(event->position().toPoint())) {
        openViewer();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ImageElementView::requestLocalThumbnail(QSize pixels) {
    if (localThumbnailRequested_ == pixels) return;  // already on its way
    localThumbnailRequested_ = pixels;
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, pixels] {
        watcher->deleteLater();
        if (pixels != localThumbnailRequested_) return;  // a newer size was asked for meanwhile
        localThumbnail_ = watcher->result();
        update();
    });
    watcher->setFuture(QtConcurrent::run(thumbnailOf, localPixels_, pixels));
}

void ImageElementView::openViewer() {
    if (localPixels_) return;
    if (services_ && services_->analytics) {
        const auto name = services_->analytics->username();
        services_->analytics->record(analyticsEventName(AnalyticsEvent::didViewImageDetail),
                                     MinimumAnalyticsPayload{name.value_or("unknown")});
    }
    if (!viewer_) {
        viewer_ = new orvane::ui::ImageViewer(nullptr, &showViewer, fullURL_, thumbnailURL_, imageSize(),
                                              orvane::ui::ImageViewer::ImageRenderer::cached, this);
        viewer_->hide();
    }
    if (showViewer.get()) showViewer.set(false);
    QTimer::singleShot(0, this, [this] { showViewer.set(true); });
}

}  // namespace nuvlo::capture
