#pragma once

// A square avatar: an image from a remote URL stretched over the square and clipped to a
// circle, a rounded square or a plain square; until an image is there (and for good when there
// is no URL or it cannot be loaded) the shape filled with the background colour and a fallback
// over its centre: a text (an initial) drawn white at half the avatar's size, or any widget.

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <optional>

namespace orvane::ui {

class AvatarView : public QWidget {
    Q_OBJECT

public:
    struct Config {
        enum class AvatarShape { circle, rounded, tile };
        AvatarShape shape = AvatarShape::circle;
        qreal size = 28;
        QColor bgColor = QColor(142, 142, 147);  // the system grey
    };
    using AvatarShape = Config::AvatarShape;

    // A text fallback, drawn in the avatar's font and white.
    AvatarView(std::optional<QUrl> url, const QString& name, QWidget* parent = nullptr);
    // A widget fallback, shown as it is (its own font and colours).
    AvatarView(std::optional<QUrl> url, QWidget* fallbackView, QWidget* parent = nullptr);
    // From text: an absent, empty or unparsable string, or one without a host, gives no URL. The
    // scheme is the loader's to judge: one it does not fetch leaves the fallback in place.
    static std::optional<QUrl> urlFromString(const std::optional<QString>& urlString);

    using QWidget::size;
    AvatarView& size(qreal size);
    AvatarView& shape(AvatarShape shape);
    AvatarView& bgColor(const QColor& color);
    const std::shared_ptr<Config>& config() const noexcept { return config_; }
    // Re-reads the shared config (the modifiers do this themselves).
    void applyConfig();

    bool shouldAdjustTextSize() const noexcept { return fallbackView_ == nullptr; }
    bool hasImage() const noexcept { return image_.has_value(); }
    QFont fallbackFont() const;

    static qreal cornerRadius(qreal size);  // of the rounded shape: ceil(sqrt(size))
    static QPainterPath shapePath(AvatarShape shape, qreal size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startLoading();

    std::optional<QUrl> url_;
    QString name_;
    QPointer<QWidget> fallbackView_;
    std::shared_ptr<Config> config_ = std::make_shared<Config>();
    std::optional<QImage> image_;
    bool loadStarted_ = false;
};

}  // namespace orvane::ui
