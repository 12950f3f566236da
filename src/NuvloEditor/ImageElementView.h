#pragma once

// One image of a gallery. An image held in memory is drawn at once. A stored image is loaded
// through the environment's image loader as its 500 px rendition, with a shimmering
// placeholder until it arrives (and after a failed load), a "GIF" badge for GIF files, and a
// click opens the image viewer on the 1440 px rendition. A URL text that is no URL shows the
// text and "Image load failed: nil" in red.

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "NuvloCore/Document/ImageElement.h"

namespace nuvlo::editor {

enum class ContentMode { fit, fill };

class ImageElementView : public QWidget {
    Q_OBJECT

public:
    ImageElementView(core::element::ImageElement element, ContentMode contentMode, QWidget* parent = nullptr);

    ContentMode contentMode() const noexcept { return contentMode_; }
    bool showsFailure() const noexcept { return failure_ != nullptr; }
    // The addresses of a stored image (nothing for one in memory or one without a URL).
    const std::optional<QUrl>& previewURL() const noexcept { return previewURL_; }
    const std::optional<QUrl>& viewerURL() const noexcept { return viewerURL_; }
    bool showsGIFBadge() const noexcept;
    // The drawn image once there is one (at once for an image in memory).
    const std::optional<QImage>& image() const noexcept { return image_; }

    // The size of the drawn picture, once there is one.
    std::optional<QSizeF> loadedSize() const;

signals:
    void imageChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class ImagePicture;
    void loadPreview();

    core::element::ImageElement element_;
    ContentMode contentMode_;
    std::optional<QUrl> previewURL_;
    std::optional<QUrl> viewerURL_;
    std::optional<QImage> image_;
    QWidget* picture_ = nullptr;
    QWidget* failure_ = nullptr;
    QWidget* holder_ = nullptr;
    bool loading_ = false;
};

}  // namespace nuvlo::editor
