#pragma once

// The conversation, newest message at the bottom. Rows are built lazily: from the newest up to
// a screen beyond what is visible, and further up as the user scrolls towards the top, so a
// conversation of thousands of messages opens and scrolls at the cost of the rows on screen.
// Once every held message is built and the top is reached, the list asks for the page of older
// messages (silently: no loading state). While the user is at the bottom, new messages and
// growing replies keep the newest message in view; scrolled up, what is on screen stays put.
// At the bottom the list lets go of the rows more than a few screens up (a day of captures would
// otherwise keep every row it ever showed, some 25 KiB of widgets and a copy of the message each);
// they are built again as the user scrolls up to them, like the rows never built.

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <string>
#include <vector>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"

class QPropertyAnimation;

namespace nuvlo::capture {

struct AISessionServices;

class ConversationListView : public QScrollArea {
    Q_OBJECT

public:
    using Message = core::AIAgentConversationSession::Message;

    static constexpr int kBottomAnchorHeight = 36;
    static constexpr int kTopAnchorHeight = 1;
    static constexpr int kFadeHeight = 20;
    static constexpr int kScrollToNewestMs = 500;
    // At the bottom, the rows kept built cover this many screens from the newest up (the one in
    // view and those above it); older rows are let go. More than the two screens below which
    // the list builds further up, so that letting go is never followed by building again.
    static constexpr int kScreensKeptAtBottom = 3;

    explicit ConversationListView(const AISessionServices* services, QWidget* parent = nullptr);
    ~ConversationListView() override;

    // The messages oldest first (as the store holds them).
    void setMessages(const std::vector<Message>& messages);
    // Whether older messages may be asked for now (not loading, more may exist).
    void setCanLoadOlder(bool canLoadOlder);
    // Asked once the top is reached with every message built.
    std::function<void()> onLoadOlder;
    // Drops every row (sign-out).
    void clear();
    // Builds every built row again (the avatars' sources changed).
    void rebuildRows();
    // Scrolls to the newest message within half a second.
    void scrollToNewest();
    void scrollToBottomNow();

    int messageCount() const { return int(entries_.size()); }
    int builtCount() const noexcept { return builtCount_; }
    // The row of a message, when it is built.
    QWidget* rowOf(const std::string& messageID) const;
    // Built rows, newest first.
    std::vector<QWidget*> builtRows() const;
    bool isAtBottom() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        std::string id;
        Message message;
        QWidget* row = nullptr;
        int height = 0;
        int measuredWidth = -1;
    };

    void build(Entry& entry);
    void dropRow(Entry& entry);
    int measure(Entry& entry, int width);
    void relayout();
    void scheduleRelayout();
    void scrolled();
    void extendUpwards();
    // At the bottom: lets go of the built rows above the screens kept; whether any went.
    bool dropRowsFarUp();
    // The height of built rows kept at the bottom; none (keep all) before the list has a size.
    int keptHeightAtBottom() const;
    bool keepsOnlyNewestRows() const;

    const AISessionServices* services_;
    QWidget* column_;
    QWidget* fade_;
    std::vector<Entry> entries_;  // newest first
    int builtCount_ = 0;
    bool canLoadOlder_ = false;
    bool relayoutPending_ = false;
    bool stickToBottom_ = true;
    bool inRelayout_ = false;
    int publishedWidth_ = -1;
    QPointer<QPropertyAnimation> scrollAnimation_;
};

}  // namespace nuvlo::capture
