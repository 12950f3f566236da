#pragma once

// The generic send of an AI message; include where a message is sent (it brings in the JSON
// coders of the AI agent socket).

#include <boost/json/array.hpp>

#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

template <class Result>
QCoro::Task<Result> NuvloStore::sendAIMessage(AIMessage message, std::string agentConfigID,
                                              AIConversationType conversationType, std::string workspaceID,
                                              std::string groupID, std::string memberID, bool isTeamGroup) {
    const std::string messageID = message.messageID;
    auto sending = sendAIMessageAcknowledgement(std::move(message), agentConfigID, conversationType,
                                                std::move(workspaceID), std::move(groupID), std::move(memberID),
                                                isTeamGroup);
    const boost::json::array items = co_await std::move(sending);
    try {
        co_return newMessageResultFromAcknowledgement<Result>(items);
    } catch (...) {
        // An answer of another shape is a failed send as much as a missing one.
        markAIMessageFailed(agentConfigID, messageID);
        throw;
    }
}

}  // namespace nuvlo::store
