#pragma once

// One message of the AI conversation: a capture (the user's images beside the avatar), the
// message's action cards, or a skeleton when there is no message. A failed message first shows
// "Something went wrong!" with a Retry that sends the failed capture again: a capture row names
// its own message (the capture item's ID), a reply row the message it answers. A capture the
// queue keeps and sends again by itself is not called a failure: its line says it waits. A message that
// is still generating looks like a finished one; it is rebuilt as its updates arrive.

#include <QWidget>

#include <optional>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"

namespace nuvlo::capture {

struct AISessionServices;

class MessageRowView : public QWidget {
    Q_OBJECT

public:
    using Message = core::AIAgentConversationSession::Message;

    static constexpr const char* kErrorText = "Something went wrong!";
    static constexpr const char* kWaitingText = "Not sent yet: it is kept and will be sent automatically.";
    static constexpr const char* kRetryText = "Retry";
    static constexpr const char* kRemoveText = "Remove";
    static constexpr int kErrorIndent = 42;

    enum class Shape { skeleton, capture, cards };
    static Shape shapeOf(const std::optional<Message>& message);
    // The capture item a Retry of this message sends again.
    static std::string retryItemID(const Message& message);

    MessageRowView(std::optional<Message> message, const AISessionServices* services, QWidget* parent = nullptr);

    Shape shape() const noexcept { return shape_; }
    // The error line, while the message failed.
    QWidget* errorLine() const noexcept { return errorLine_; }
    QWidget* retryButton() const noexcept { return retry_; }
    // Starts the retry as the Retry control does.
    void retry();

private:
    QWidget* makeErrorLine();
    QWidget* makeCaptureBlock(const std::vector<Message::Media>& medias);

    std::optional<Message> message_;
    const AISessionServices* services_;
    Shape shape_;
    QWidget* errorLine_ = nullptr;
    QWidget* retry_ = nullptr;
};

}  // namespace nuvlo::capture
