/*
 * Loads one image, with an optional smaller one ahead of it, and paints it fitted into a zoomable
 * area. The first showEvent calls startLoading; results pass through display, which sets either
 * the image or the error text, and refreshDocument hands the scroll view the drawing callback. The
 * two remote requests run side by side and may finish in either order, so fullShown_ keeps a late
 * thumbnail from replacing the full image.
 */
#include "OrvaneUI/Images/ImageViewerView.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Images/RemoteImageTask.h"
#include "OrvaneUI/Images/ZoomableScrollView.h"

namespace orvane::ui {
namespace {

// The image fitted into `area` keeping its aspect ratio, centred.
QRectF fittedRect(const QSizeF& image, const QSizeF& area) {
    // Small images are enlarged too: 400 by 200 in an area of 900 by 900 becomes 900 by 450, with
    // its top at 225.
    QRectF rect(QPointF(), image.scaled(area, Qt::KeepAspectRatio));
    rect.moveCenter(QRectF(QPointF(), area).center());
    return rect;
}

}  // namespace

// The children are created in stacking order, the label and spinner above the scroll view, and are
// owned by this widget as their parent.
ImageViewerView::ImageViewerView(QWidget* parent)
    : QWidget(parent), scroll_(new ZoomableScrollView(this)), error_(new QLabel(this)), spinner_(new CircularProgressView(this)) {
    error_->setTextFormat(Qt::PlainText);  // outside text, shown verbatim
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->hide();
    spinner_->size(28).lineWidth(3);
    spinner_->hide();
}

ImageViewerView::ImageViewerView(QImage image, QWidget* parent) : ImageViewerView(parent) {
    localImage_ = std::move(image);
}

ImageViewerView::ImageViewerView(std::optional<QUrl> url, std::optional<QUrl> thumbnailURL, ImageRenderer renderer,
                                 QWidget* parent)
    : ImageViewerView(parent) {
    url_ = std::move(url);
    thumbnailURL_ = std::move(thumbnailURL);
    renderer_ = renderer;
}

// Asks isHidden rather than isVisible, so the text is also reported while the window itself is not
// on screen.
QString ImageViewerView::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void ImageViewerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the view is shown anew; only the first one loads.
    if (started_) return;
    started_ = true;
    setLoading(true);
    startLoading();
}

void ImageViewerView::startLoading() {
    if (localImage_) {
        display(localImage_, {});
        // Once the image has been drawn.
        QTimer::singleShot(0, this, [this] { setLoading(false); });
        return;
    }
    const auto policy = renderer_ == ImageRenderer::noCached ? RemoteImageLoader::CachePolicy::reloadIgnoringCache
                                                             : RemoteImageLoader::CachePolicy::useCache;
    if (thumbnailURL_) {
        loadRemoteImage(this, *thumbnailURL_, policy, [this](RemoteImageResult result) {
            if (fullShown_) return;  // the full image is already there
            // A failed thumbnail shows its error and stops the spinner, yet a full image arriving
            // later still replaces that text.
            display(std::move(result.image), result.errorDescription);
            setLoading(false);
        });
    }
    // With only a thumbnail, its callback ends the loading state; with neither URL no callback
    // will come, so the error is shown at once.
    if (!url_) {
        fullFailed_ = true;
        if (!thumbnailURL_) {
            display(std::nullopt, tr("The image could not be loaded."));
            setLoading(false);
        }
        return;
    }
    loadRemoteImage(this, *url_, policy, [this](RemoteImageResult result) {
        if (result.image) {
            fullShown_ = true;
            display(std::move(result.image), {});
            setLoading(false);
            return;
        }
        fullFailed_ = true;
        // The loading state is left to the thumbnail's callback, which has either run already or
        // is still to come.
        if (thumbnailURL_) return;  // the small version stays in place
        display(std::nullopt, result.errorDescription);
        setLoading(false);
    });
}

// Image and error exclude each other: an image clears the text, and a missing image with an empty
// error leaves the view blank.
void ImageViewerView::display(std::optional<QImage> image, const QString& error) {
    shown_ = std::move(image);
    error_->setText(shown_ ? QString() : error);
    error_->setVisible(!shown_ && !error.isEmpty());
    refreshDocument();
}

void ImageViewerView::refreshDocument() {
    // This is the size of the view, which the image is fitted into, not the image's own pixel
    // size.
    imageSize_ = QSizeF(size());
    scroll_->update(imageSize_, [this](QPainter& painter, const QSizeF& area) {
        if (shown_) painter.drawImage(fittedRect(QSizeF(shown_->size()), area), *shown_);
    });
}

void ImageViewerView::setLoading(bool loading) {
    isLoading_ = loading;
    spinner_->setVisible(loading);
    if (loading) spinner_->raise();
}

// No layout manages the children, so they are placed here by hand. The label keeps a margin of 24
// on each side, leaving 252 of a width of 300, and the drawing is refreshed last because the fit
// depends on the new size.
void ImageViewerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scroll_->setGeometry(rect());
    error_->setGeometry(rect().adjusted(24, 24, -24, -24));
    QRect spinner(QPoint(), spinner_->sizeHint());
    spinner.moveCenter(rect().center());
    spinner_->setGeometry(spinner);
    refreshDocument();
}

}  // namespace orvane::ui
