#pragma once

// What the conversation list shows: the conversation's messages, oldest first, and, while the
// newest capture is uploading, one placeholder message at the end. Each placeholder is built
// with fresh identifiers, so every recomputation gives a new placeholder row.

#include <QUuid>

#include <map>
#include <vector>

#include "Nuvlo_Capture/Posting/PostItem.h"
#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "OrvaneEssentials/Loadable.h"

namespace nuvlo::capture {

struct ConversationRows {
    using Message = core::AIAgentConversationSession::Message;
    using Messages = orvane::essentials::Loadable<std::vector<Message>>;

    static constexpr const char* kUploadingText = "Uploading image...";

    // The messages the loadable carries (the last ones while loading or failed, none when nothing
    // was requested), then the placeholder when the capture item with the latest creation time
    // is uploading. Only that one item is looked at.
    static std::vector<Message> displayedMessages(const Messages& messages, const std::map<QUuid, PostItem>& postItems);

    // A system message holding one card: a group of the "loading" icon and the upload text.
    static Message uploadingPlaceholder();
};

}  // namespace nuvlo::capture
