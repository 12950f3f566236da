#pragma once

// One card of an AI conversation message: the author's avatar at the leading edge and the
// card's elements beside it, framed by the author: a system card is indented without a
// background; a user's or the assistant's card sits on the card background, padded when it
// holds anything but images and clipped to its rounded shape when it holds only images. A card
// without a message (or without its author) is a shimmering skeleton.

#include <QWidget>

#include <optional>
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"

namespace nuvlo::capture {

struct AISessionServices;

class ActionCardView : public QWidget {
    Q_OBJECT

public:
    using Message = core::AIAgentConversationSession::Message;
    using AuthorType = Message::AuthorType;

    static constexpr int kSpacing = 8;
    static constexpr int kAvatarSize = 32;
    static constexpr int kAvatarTopPadding = 16;
    static constexpr int kSystemIndent = 36;

    enum class Framing { system, padded, clipped };
    static Framing framingOf(AuthorType author, const std::vector<core::CardElement>& elements);

    ActionCardView(std::optional<core::ActionCard> card, std::optional<AuthorType> author,
                   const AISessionServices* services, QWidget* parent = nullptr);

    bool isSkeleton() const noexcept { return isSkeleton_; }
    // The avatar shown, if any.
    QWidget* avatar() const noexcept { return avatar_; }

    // The author's avatar: the user's own member avatar while a workspace is chosen, the
    // configured agent's picture once the agents are loaded, nothing for the system.
    static QWidget* authorAvatar(AuthorType author, const AISessionServices* services, QWidget* parent);

private:
    bool isSkeleton_ = false;
    QWidget* avatar_ = nullptr;
};

// The shape of a message while there is none: a circle and a 150-point block, shimmering.
class SkeletonView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 150;

    explicit SkeletonView(QWidget* parent = nullptr);
    ~SkeletonView() override;

    QSize sizeHint() const override { return {300, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

}  // namespace nuvlo::capture
