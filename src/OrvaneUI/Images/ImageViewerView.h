#pragma once

// The content of the image-viewer window: one image, either one the caller holds or one loaded
// from an https URL, optionally preceded by a smaller version from a second URL. The image is
// fitted into the area and can be zoomed and scrolled; a spinner covers the view until the
// first image or error text has appeared. A full image that fails leaves the small version in
// place; without one, the failure is described in the middle of the view.

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvane::ui {

class CircularProgressView;
class ZoomableScrollView;

class ImageViewerView : public QWidget {
    Q_OBJECT

public:
    // How remote images are loaded: all through the environment's loader; the first two use its
    // memory cache, the last always fetches anew.
    enum class ImageRenderer { animatableCached, cached, noCached };

    explicit ImageViewerView(QImage image, QWidget* parent = nullptr);
    ImageViewerView(std::optional<QUrl> url, std::optional<QUrl> thumbnailURL, ImageRenderer renderer,
                    QWidget* parent = nullptr);

    bool isLoading() const noexcept { return isLoading_; }
    // The size of the content area as last measured.
    QSizeF imageSize() const noexcept { return imageSize_; }
    // What the view shows now: the image drawn, and the error text (empty when none).
    const std::optional<QImage>& shownImage() const noexcept { return shown_; }
    QString errorText() const;
    ZoomableScrollView* scrollView() const noexcept { return scroll_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ImageViewerView(QWidget* parent);
    void startLoading();
    void display(std::optional<QImage> image, const QString& error);
    void refreshDocument();
    void setLoading(bool loading);

    std::optional<QImage> localImage_;
    std::optional<QUrl> url_;
    std::optional<QUrl> thumbnailURL_;
    ImageRenderer renderer_ = ImageRenderer::cached;
    bool isLoading_ = false;
    bool started_ = false;
    bool fullShown_ = false;
    bool fullFailed_ = false;
    QSizeF imageSize_;
    std::optional<QImage> shown_;
    ZoomableScrollView* scroll_;
    QLabel* error_;
    CircularProgressView* spinner_;
};

}  // namespace orvane::ui
