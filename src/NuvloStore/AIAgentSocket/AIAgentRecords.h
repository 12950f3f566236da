#pragma once

// The records of the AI assistant data model that travel over the AI agent socket.

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/AIAgent/AIAgentData.h"

namespace nuvlo::store {

using AgentRecord = core::AIAgentData;
using ConversationSessionRecord = core::AIAgentConversationSession;
using ConversationMessageRecord = core::AIAgentConversationSession::Message;
using ConversationTypeRecord = core::AIAgentConversationSession::ConversationType;

}  // namespace nuvlo::store