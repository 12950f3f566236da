#pragma once

// The outline of a speech bubble: corners rounded with 20-point curves and a small tail at the
// bottom-left or bottom-right corner, for the messages of the two parties of a conversation.
// The body stands 4 points in from the tail's side. ChatBubbleView fills that outline behind
// its content.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace orvane::ui {

enum class ChatBubbleDirection { left, right };

// "left" or "right".
QString rawValue(ChatBubbleDirection direction);
// Exactly "left" or "right"; nothing for any other text.
std::optional<ChatBubbleDirection> chatBubbleDirectionFromRawValue(const QString& raw);

struct ChatBubbleShape {
    ChatBubbleDirection direction = ChatBubbleDirection::left;

    // The outline for the width and height of `rect`, in coordinates that start at (0, 0): the
    // rectangle's origin is not used. The path ends where it started, without closing itself.
    // Rectangles lower than 40 or narrower than 45 points make the corners overlap; the path is
    // drawn as it is.
    QPainterPath path(const QRectF& rect) const;
};

class ChatBubbleView : public QWidget {
    Q_OBJECT

public:
    // Padding around the content inside the bubble; on the tail's side the 4-point inset of the
    // body comes on top.
    static constexpr int kPadding = 10;

    // Without a fill colour the bubble takes the accent colour.
    ChatBubbleView(ChatBubbleDirection direction, QWidget* content, std::optional<QColor> fill = std::nullopt,
                   QWidget* parent = nullptr);

    ChatBubbleDirection direction() const noexcept { return shape_.direction; }
    QWidget* content() const noexcept { return content_; }
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatBubbleShape shape_;
    QWidget* content_;
    std::optional<QColor> fill_;
};

}  // namespace orvane::ui
