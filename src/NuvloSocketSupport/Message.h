#pragma once

// The envelope of every workspace websocket text frame, in both directions: one JSON object
// with an ID, an optional bearer token, an action, a path, an optional payload and an optional
// meta record. Outgoing envelopes carry one payload object under "data" (none for connect);
// incoming ones carry an array of payload objects.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::socketsupport {

enum class MessageAction { message, notification, version };

struct MessageMeta {
    std::optional<std::int64_t> seqNo;
    std::string version;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{optional("seqNo", &MessageMeta::seqNo), required("version", &MessageMeta::version)};
    }
    bool operator==(const MessageMeta&) const = default;
};

// The meta record of everything this client sends: no sequence number, and the client's name
// with its short version ("SwifyNuvlo 1.0.0").
MessageMeta clientMeta();

template <class Payload, class Path>
struct Message {
    std::string id;
    std::optional<std::string> authorization;
    MessageAction action = MessageAction::message;
    Path path{};
    std::optional<Payload> data;
    std::optional<MessageMeta> meta;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("id", &Message::id),       optional("authorization", &Message::authorization),
                          required("action", &Message::action), required("path", &Message::path),
                          optional("data", &Message::data),     optional("meta", &Message::meta)};
    }
    bool operator==(const Message&) const = default;
};

// The text of a fresh random UUID, upper-case: the ID of an envelope built without one.
std::string freshMessageID();

// An envelope to send: `id` or, without one, a fresh ID; the client meta.
template <class Payload, class Path>
Message<Payload, Path> makeMessage(std::optional<std::string> id, std::optional<std::string> authorization,
                                   MessageAction action, Path path, std::optional<Payload> data) {
    return Message<Payload, Path>{id ? std::move(*id) : freshMessageID(), std::move(authorization), action, path,
                                  std::move(data), clientMeta()};
}

}  // namespace nuvlo::socketsupport

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::MessageAction> {
    using T = nuvlo::socketsupport::MessageAction;
    static constexpr std::string_view typeName = "MessageAction";
    static constexpr std::array cases{std::pair{T::message, std::string_view("message")},
                                      std::pair{T::notification, std::string_view("notification")},
                                      std::pair{T::version, std::string_view("version")}};
};
