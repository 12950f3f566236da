#pragma once

// One image of the AI conversation: an image of a reply card or of the user's own capture. An
// in-memory image (a capture just taken) is drawn scaled to its box and does not react to
// clicks. A remote image is loaded as its inline rendition, sized from the size written into its
// URL, shows the capture's uploaded copy (or a shimmer) until it is there, and opens the image
// viewer when clicked. With `fill` the view is a square as wide as its container and the image
// covers it on black; without, the image is fitted into 65 % of the container width.

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>

#include "NuvloCore/AIAgent/CardElement.h"
#include "NuvloRuntime/Published.h"

namespace orvane::ui {
class ImageViewer;
}

namespace nuvlo::capture {

struct AISessionServices;

class ImageElementView : public QWidget {
    Q_OBJECT

public:
    ImageElementView(core::CardElement::ImageElement element, bool fill, const AISessionServices* services,
                     QWidget* parent = nullptr);
    ~ImageElementView() override;

    bool fill() const noexcept { return fill_; }
    bool isLocal() const;
    // The natural size: the in-memory image's, or the one written into the URL.
    std::optional<QSizeF> imageSize() const;
    std::optional<QUrl> fullURL() const noexcept { return fullURL_; }
    std::optional<QUrl> thumbnailURL() const noexcept { return thumbnailURL_; }
    // The frame: a container-wide square with `fill`, else the fitted box.
    QSizeF frameSize() const;
    double containerWidth() const;

    // What is drawn now.
    enum class Shows { image, uploadCopy, shimmer };
    Shows shows() const;
    // Whether the downscaled in-memory image is ready.
    bool hasLocalThumbnail() const noexcept { return localThumbnail_.has_value(); }
    // The bytes of the copies the view holds to draw (loaded, scaled, upload copy, thumbnail).
    std::size_t heldBytes() const;

    // The click on a remote image: records the event and asks the viewer to show (again).
    void openViewer();
    nuvlo::runtime::Published<bool> showViewer{false};

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void startLoading();
    void lookUpUploadCopy();
    void refreshShimmer();
    void requestLocalThumbnail(QSize pixels);
    // The frame in device pixels.
    QSize framePixels() const;
    const QImage& scaledFor(const QImage& source, QSize pixels, std::optional<QImage>& cache);
    // Told to the thumbnail budget after each drawing and as a loaded image arrives.
    void reportHeldBytes();
    // Shown in an open window and not scrolled out of it.
    bool isOnScreen() const;
    // Lets go of every copy; the next drawing makes them again.
    void dropCopies();

    core::CardElement::ImageElement element_;
    bool fill_;
    const AISessionServices* services_;
    std::optional<QUrl> fullURL_;
    std::optional<QUrl> thumbnailURL_;
    core::SharedRGBAImage localPixels_;
    // The downscaled in-memory image, made on a worker; the size it was made for.
    std::optional<QImage> localThumbnail_;
    QSize localThumbnailRequested_;
    // The remote image, reduced to what covers the largest frame asked for so far (reducedFor_,
    // in pixels) when it is larger; loaded again when the frame outgrows it (reloading_).
    std::optional<QImage> loaded_;
    bool loadedReduced_ = false;
    QSize reducedFor_{0, 0};
    bool reloading_ = false;
    std::optional<QImage> uploadCopy_;
    std::optional<QImage> scaledCache_;
    bool loadStarted_ = false;
    QPointer<orvane::ui::ImageViewer> viewer_;
};

}  // namespace nuvlo::capture
