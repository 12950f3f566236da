#pragma once

// Reading acknowledgements and server events of the AI agent socket, and building request data
// items. Include only where requests are made or tested: it brings in the JSON coders.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketPayloads.h"

namespace nuvlo::store {

// The one data item of every request: {"arguments": [payload object]}. A payload that does not
// encode to an object travels as {}.
template <class Payload>
boost::json::array requestItems(const Payload& payload) {
    boost::json::object object;
    try {
        boost::json::value encoded = core::coding::Coder<Payload>::encode(payload);
        if (encoded.is_object()) object = std::move(encoded.get_object());
    } catch (const core::coding::EncodingError&) {
    }
    boost::json::object item;
    item.emplace("arguments", boost::json::array{std::move(object)});
    return boost::json::array{std::move(item)};
}

// An acknowledgement (its list of items; ["NO ACK"] after a time-out) read as a list of units of
// the request's result type. Every unit is decoded, the first one used. Decoding errors are
// thrown unchanged.
template <class Results>
std::vector<SocketResponseUnit<Results>> decodeAcknowledgement(const boost::json::array& items) {
    return core::coding::decodeValue<std::vector<SocketResponseUnit<Results>>>(items);
}

// The first inner list of agents; empty when there is no unit or no list.
std::vector<AgentRecord> agentsFromAcknowledgement(const boost::json::array& items);
// The first entry's conversation ID, if any.
std::optional<std::string> conversationIDFromAcknowledgement(const boost::json::array& items);
std::optional<ConversationSessionRecord> conversationFromAcknowledgement(const boost::json::array& items);
std::optional<std::vector<ConversationMessageRecord>> messagesFromAcknowledgement(const boost::json::array& items);
// The first reply string; empty when there is none.
std::string toolReplyFromAcknowledgement(const boost::json::array& items);

// The first unit's results as the caller's type; SocketError::responseTypeError when the
// acknowledgement holds no unit.
template <class Result>
Result newMessageResultFromAcknowledgement(const boost::json::array& items) {
    auto units = decodeAcknowledgement<Result>(items);
    if (units.empty()) throw SocketError(SocketError::Code::responseTypeError);
    return std::move(units.front().results);
}

// The data items of one "updateMessage" event.
UpdateMessage decodeUpdateMessage(const boost::json::array& items);

}  // namespace nuvlo::store