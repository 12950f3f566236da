#pragma once

// The AI agent's picture beside its messages: the agent's logo, fitted into the avatar's height
// with its proportions kept and clipped to a rounded rectangle; the built-in default picture,
// inset by a quarter of the size, while there is no logo (none given, not an http(s) address,
// still loading, or failed to load).

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace nuvlo::capture {

class ToolAvatarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDefaultSize = 40;
    static constexpr int kCornerRadius = 6;

    struct Value {
        std::optional<QUrl> url;
        int size = kDefaultSize;
        bool operator==(const Value&) const = default;
    };

    explicit ToolAvatarView(Value value, QWidget* parent = nullptr);

    const Value& value() const noexcept { return value_; }
    // Changes what the avatar shows; an equal value changes nothing (no reload, no redraw).
    void setValue(Value value);
    bool hasLogo() const noexcept { return logo_.has_value(); }

    // The built-in picture, drawn at `side` pixels.
    static QImage defaultPicture(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startLoading();

    Value value_;
    std::optional<QImage> logo_;
    bool loadStarted_ = false;
};

}  // namespace nuvlo::capture
