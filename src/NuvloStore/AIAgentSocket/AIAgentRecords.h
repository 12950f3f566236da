#pragma once

// The records of the AI assistant data model that travel over the AI agent socket.

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/AIAgent/AIAgentData.h"

namespace nuvlo::aiagentsocket {

using AgentRecord = AIAgentData;
using ConversationSessionRecord = AIAgentConversationSession;
using ConversationMessageRecord = AIAgentConversationSession::Message;
using ConversationTypeRecord = AIAgentConversationSession::ConversationType;

}  // namespace nuvlo::aiagentsocket
