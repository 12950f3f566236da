#pragma once

// The records of the AI assistant data model that travel over the AI agent socket. Until that
// model exists they are carried as the JSON the service sends, unchanged; each alias becomes the
// record it names (the socket code only decodes, encodes and passes them on).

#include <boost/json/value.hpp>

namespace nuvlo::aiagentsocket {

// AIAgentData: one published agent definition.
using AgentRecord = boost::json::value;
// AIAgentConversationSession: one conversation with its messages.
using ConversationSessionRecord = boost::json::value;
// AIAgentConversationSession::Message: one message of a conversation.
using ConversationMessageRecord = boost::json::value;
// AIAgentConversationSession::ConversationType: "workspace" or "admin".
using ConversationTypeRecord = boost::json::value;

}  // namespace nuvlo::aiagentsocket
