// The record coders of the assistant models, kept in one translation unit so that the JSON
// machinery is compiled once for all of them. Records with a wire form of their own keep their
// coders beside their other code.

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/AIAgent/AIAgentData.h"
#include "NuvloCore/AIAgent/ActionCard.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentConversationSession)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentConversationSession::Message)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentData::Tool)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentData::Tool::DisplayInfo)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AIAgentData::Tool::Intg)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::ActionCard)
