#pragma once

// What the client sends on the workspace websocket: one kind per request, each with its payload,
// its path and whether it carries the connection's bearer token.

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Helpers/EmptyData.h"
#include "NuvloSocketSupport/Message.h"
#include "NuvloSocketSupport/MessagePath.h"
#include "NuvloSocketSupport/RoomStatus.h"

namespace nuvlo::socketsupport {

struct MessageType {
    struct HelloData {
        std::string userID;

        static constexpr auto codingFields() { return std::tuple{core::coding::required("userId", &HelloData::userID)}; }
        bool operator==(const HelloData&) const = default;
    };

    struct SubscribeWorkspacesPayload {
        std::vector<std::string> workspaceIds;
        std::string userId;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("workspaceIds", &SubscribeWorkspacesPayload::workspaceIds),
                              required("userId", &SubscribeWorkspacesPayload::userId)};
        }
        bool operator==(const SubscribeWorkspacesPayload&) const = default;
    };

    struct RoomData {
        using Status = RoomStatus;

        std::string roomID;
        std::string memberID;
        Status status;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("roomId", &RoomData::roomID), required("memberId", &RoomData::memberID),
                              required("status", &RoomData::status)};
        }
        bool operator==(const RoomData&) const = default;
    };

    // The kinds. Each names its payload type, the path it is sent under and whether the
    // envelope carries the token ("authorization"); hello and leave-room go without it.
    template <class Data, OutgoingMessagePath kPath, bool kCarriesToken>
    struct Kind {
        using Payload = Data;
        static constexpr OutgoingMessagePath path = kPath;
        static constexpr bool carriesToken = kCarriesToken;
        Data data;
        bool operator==(const Kind&) const = default;
    };
    using Hello = Kind<HelloData, OutgoingMessagePath::hello, false>;
    using SubscribeWorkspaces = Kind<SubscribeWorkspacesPayload, OutgoingMessagePath::subscribe, true>;
    using JoinRoom = Kind<RoomData, OutgoingMessagePath::joinRoom, true>;
    using RoomStatusHello = Kind<RoomData, OutgoingMessagePath::roomStatus, true>;
    using LeaveRoom = Kind<RoomData, OutgoingMessagePath::leaveRoom, false>;
    // No payload: the connect frame has no "data" key.
    using Connect = Kind<core::EmptyData, OutgoingMessagePath::connect, true>;

    std::variant<Hello, SubscribeWorkspaces, JoinRoom, RoomStatusHello, LeaveRoom, Connect> value;

    static MessageType hello(HelloData data) { return {Hello{std::move(data)}}; }
    static MessageType subscribeWorkspaces(SubscribeWorkspacesPayload data) {
        return {SubscribeWorkspaces{std::move(data)}};
    }
    static MessageType joinRoom(RoomData data) { return {JoinRoom{std::move(data)}}; }
    static MessageType roomStatus(RoomData data) { return {RoomStatusHello{std::move(data)}}; }
    static MessageType leaveRoom(RoomData data) { return {LeaveRoom{std::move(data)}}; }
    static MessageType connect() { return {Connect{}}; }

    OutgoingMessagePath path() const {
        return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::path; }, value);
    }
    bool operator==(const MessageType&) const = default;
};

template <class Payload>
using OutgoingMessage = Message<Payload, OutgoingMessagePath>;

// Builds the envelope of a kind (fresh ID, action message, the token where the kind carries
// one) and hands it to `send`, which is called once with an OutgoingMessage of the kind's
// payload type.
template <class Send>
void withEnvelope(const MessageType& type, const std::optional<std::string>& token, Send&& send) {
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            std::optional<std::string> authorization = Kind::carriesToken ? token : std::nullopt;
            std::optional<typename Kind::Payload> data;
            if constexpr (Kind::path != OutgoingMessagePath::connect) data = kind.data;
            send(makeMessage<typename Kind::Payload>(std::nullopt, std::move(authorization), MessageAction::message,
                                                     Kind::path, std::move(data)));
        },
        type.value);
}

}  // namespace nuvlo::socketsupport
