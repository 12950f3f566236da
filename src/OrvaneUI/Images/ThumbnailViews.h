#pragma once

// Small versions of images, with a placeholder widget until the small version is ready:
// - AsyncThumbnailImage loads from an https URL (through the environment's image loader) each
//   time it is shown without an image, optionally redrawn at a preferred size, and draws it
//   with the image options recorded on it;
// - ThumbnailImage redraws an image the caller holds at a given size and fills its frame;
// - ThumbnailImageWrapper does the same through the shared ThumbnailMemo.

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane::ui {

// A widget that is either a drawn image or its placeholder child (which fills it).
class PlaceholderImageView : public QWidget {
    Q_OBJECT

public:
    using PlaceholderFactory = std::function<QWidget*()>;

    explicit PlaceholderImageView(QWidget* parent = nullptr);
    void setPlaceholder(PlaceholderFactory factory);
    bool isShowingImage() const noexcept { return shownImage_.has_value(); }
    const std::optional<QImage>& shownImage() const noexcept { return shownImage_; }

protected:
    void setShownImage(std::optional<QImage> image);
    // Runs each time the placeholder is shown.
    virtual void placeholderShown() {}
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildPlaceholder();

    PlaceholderFactory placeholderFactory_;
    QPointer<QWidget> placeholder_;
    std::optional<QImage> shownImage_;
};

class AsyncThumbnailImage : public PlaceholderImageView {
    Q_OBJECT

public:
    enum class ResizingMode { stretch, tile };
    enum class RenderingMode { original, templateImage };
    enum class Interpolation { none, low, medium, high };

    // How the image is drawn; each option operation appends a change, applied in order.
    struct ImageOptions {
        bool resizable = false;
        QMargins capInsets;
        ResizingMode resizingMode = ResizingMode::stretch;
        std::optional<RenderingMode> renderingMode;
        Interpolation interpolation = Interpolation::medium;
        bool antialiased = false;
    };
    using Configuration = std::function<void(ImageOptions&)>;

    struct Config {
        std::optional<QSize> preferThumbnailSize;  // read once per load
    };

    explicit AsyncThumbnailImage(std::optional<QUrl> url, QWidget* parent = nullptr);

    AsyncThumbnailImage& placeholder(PlaceholderFactory factory);
    AsyncThumbnailImage& preferThumbnailSize(QSize size);
    AsyncThumbnailImage& resizable(QMargins capInsets = {}, ResizingMode mode = ResizingMode::stretch);
    AsyncThumbnailImage& renderingMode(std::optional<RenderingMode> mode);
    AsyncThumbnailImage& interpolation(Interpolation interpolation);
    AsyncThumbnailImage& antialiased(bool antialiased);

    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    void setConfig(std::shared_ptr<Config> config) { config_ = std::move(config); }
    ImageOptions imageOptions() const;

protected:
    void placeholderShown() override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QUrl> url_;
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    std::vector<Configuration> configurations_;
    bool loading_ = false;
};

class ThumbnailImage : public PlaceholderImageView {
    Q_OBJECT

public:
    ThumbnailImage(QImage sourceImage, QSize thumbnailSize, PlaceholderFactory placeholder, QWidget* parent = nullptr);
    const QImage& sourceImage() const noexcept { return source_; }
    QSize thumbnailSize() const noexcept { return size_; }

protected:
    void placeholderShown() override;
    void paintEvent(QPaintEvent* event) override;
    virtual void drawThumbnail();

    QImage source_;
    QSize size_;
    bool drawing_ = false;
};

// Draws through the shared memo: a thumbnail already drawn for this source at this size is
// shown without drawing it again.
class ThumbnailImageWrapper : public ThumbnailImage {
    Q_OBJECT

public:
    using ThumbnailImage::ThumbnailImage;

protected:
    void drawThumbnail() override;
};

}  // namespace orvane::ui
