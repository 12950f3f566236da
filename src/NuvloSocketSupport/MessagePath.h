#pragma once

// The paths of workspace websocket envelopes: what the client sends and what it receives. Two
// texts, "join_room" and "room_status", occur in both: the client sends them as requests and
// receives them as notifications.

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::socketsupport {

enum class OutgoingMessagePath { connect, hello, subscribe, joinRoom, roomStatus, leaveRoom };

enum class IncomingMessagePath { connectSuccess, helloAck, joinRoom, joinRoomAck, roomMembers, roomStatus, sync, changeNotify };

}  // namespace nuvlo::socketsupport

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::OutgoingMessagePath> {
    using T = nuvlo::socketsupport::OutgoingMessagePath;
    static constexpr std::string_view typeName = "OutgoingMessagePath";
    static constexpr std::array cases{
        std::pair{T::connect, std::string_view("connect")},         std::pair{T::hello, std::string_view("connect_hello")},
        std::pair{T::subscribe, std::string_view("subscribe")},     std::pair{T::joinRoom, std::string_view("join_room")},
        std::pair{T::roomStatus, std::string_view("room_status")}, std::pair{T::leaveRoom, std::string_view("leave_room")},
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::IncomingMessagePath> {
    using T = nuvlo::socketsupport::IncomingMessagePath;
    static constexpr std::string_view typeName = "IncomingMessagePath";
    static constexpr std::array cases{
        std::pair{T::connectSuccess, std::string_view("connect_success")},
        std::pair{T::helloAck, std::string_view("connect_hello_ack")},
        std::pair{T::joinRoom, std::string_view("join_room")},
        std::pair{T::joinRoomAck, std::string_view("join_room_ack")},
        std::pair{T::roomMembers, std::string_view("room_members")},
        std::pair{T::roomStatus, std::string_view("room_status")},
        std::pair{T::sync, std::string_view("sync")},
        std::pair{T::changeNotify, std::string_view("change_notify")},
    };
};

namespace nuvlo::socketsupport {

// The case of a path text, matched exactly (letter case included); nothing for any other text.
inline std::optional<OutgoingMessagePath> outgoingMessagePath(std::string_view text) {
    return core::coding::enumFromRawValue<OutgoingMessagePath>(text);
}
inline std::optional<IncomingMessagePath> incomingMessagePath(std::string_view text) {
    return core::coding::enumFromRawValue<IncomingMessagePath>(text);
}

}  // namespace nuvlo::socketsupport
