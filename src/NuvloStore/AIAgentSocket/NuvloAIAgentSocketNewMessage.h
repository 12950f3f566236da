#pragma once

// The generic form of the new-message request; include where a message is sent.

#include "NuvloStore/AIAgentSocket/AIAgentSocketWire.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"

namespace nuvlo::store {

// Sends a message and returns the first unit of the acknowledgement's results as `Result`.
// Throws AIAgentSocketError::socketNil without a socket, AIAgentSocketError::messageNotAcknowledged
// when no acknowledgement came in time (the agent is silent, or the socket was down when the
// message went out), SocketError::responseTypeError when the acknowledgement holds no unit, and
// the decoding error of any other shape.
template <class Result>
QCoro::Task<Result> newMessage(NuvloAIAgentSocketClient& client, NuvloAIAgentSocketClient::NewMessagePayload payload) {
    auto acknowledging = client.newMessageAcknowledgement(std::move(payload));
    const boost::json::array items = co_await std::move(acknowledging);
    co_return newMessageResultFromAcknowledgement<Result>(items);
}

}  // namespace nuvlo::store