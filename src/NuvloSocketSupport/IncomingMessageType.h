#pragma once

// A decoded incoming frame of the workspace websocket: the whole envelope, typed by its path.
// The payload ("data") is an array of the path's record, and stays absent when the frame had
// none.

#include <variant>
#include <vector>

#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloSocketSupport/IncomingPayloads.h"
#include "NuvloSocketSupport/Message.h"
#include "NuvloSocketSupport/MessagePath.h"

namespace nuvlo::socketsupport {

template <class Record>
using IncomingMessage = Message<std::vector<Record>, IncomingMessagePath>;

struct IncomingMessageType {
    template <IncomingMessagePath kPath, class Record>
    struct Case {
        using Element = Record;
        static constexpr IncomingMessagePath path = kPath;
        IncomingMessage<Record> message;
        bool operator==(const Case&) const = default;
    };
    using ConnectSuccess = Case<IncomingMessagePath::connectSuccess, ConnectData>;
    using HelloAck = Case<IncomingMessagePath::helloAck, HelloAckData>;
    using JoinRoomAck = Case<IncomingMessagePath::joinRoomAck, RoomStatusData>;
    using JoinRoom = Case<IncomingMessagePath::joinRoom, RoomStatusData>;
    using RoomMembersChanged = Case<IncomingMessagePath::roomMembers, RoomMembers>;  // "room_members"
    using RoomStatusChanged = Case<IncomingMessagePath::roomStatus, RoomStatusData>;  // "room_status"
    using Sync = Case<IncomingMessagePath::sync, RoomMembers>;
    using ChangeNotify = Case<IncomingMessagePath::changeNotify, ChangeNotifyData>;

    std::variant<ConnectSuccess, HelloAck, JoinRoomAck, JoinRoom, RoomMembersChanged, RoomStatusChanged, Sync,
                 ChangeNotify>
        value;

    IncomingMessagePath path() const {
        return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::path; }, value);
    }
    bool operator==(const IncomingMessageType&) const = default;
};

}  // namespace nuvlo::socketsupport
