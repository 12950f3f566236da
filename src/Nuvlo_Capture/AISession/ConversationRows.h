#pragma once

// What the conversation list shows: the conversation's messages, oldest first, and, while the
// newest capture is uploading or sent and not answered yet, one placeholder message at the end
// that says which. Each placeholder is built with fresh identifiers, so every recomputation
// gives a new placeholder row.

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
    static constexpr const char* kAnswerText = "Sent. Waiting for the AI agent to answer...";

    // The messages the loadable carries (the last ones while loading or failed, none when nothing
    // was requested), then the placeholder when the capture item with the latest creation time
    // is uploading (the upload text) or posting (the answer text). Only that one item is looked at.
    static std::vector<Message> displayedMessages(const Messages& messages, const std::map<QUuid, PostItem>& postItems);

    // A system message holding one card: a group of the "loading" icon and `text`.
    static Message uploadingPlaceholder(const char* text = kUploadingText);
};

}  // namespace nuvlo::capture
