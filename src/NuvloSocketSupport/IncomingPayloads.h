/*
 * Plain records, each paired with a codingFields() tuple that ties JSON keys to member pointers,
 * so the coding layer can fill them without parsing code of their own. IncomingMessageType wraps
 * them in a vector per frame and adds the path. RoomMembers serves both room_members and sync, and
 * RoomStatusData serves join_room, join_room_ack and room_status, so changing a key or field here
 * affects every path that shares the record.
 */
#pragma once

// The payload records of frames the service sends (other than change notifications): the
// connection settings, the hello acknowledgement, room members and room status. Every field is
// required; one element without one makes the whole frame undecodable.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloSocketSupport/RoomStatus.h"

namespace nuvlo::socketsupport {

// The settings the service sends once it has accepted a connection. Intervals are whole
// seconds. The nine settings use snake-case keys beside the camel-case "connectionId".
struct ConnectData {
    std::string connectionID;
    // The zeros stand only until decoding: each key is required, so a 0 in a decoded record was
    // sent by the service. Values are kept as sent, with no range applied here.
    std::int64_t helloInterval = 0;
    std::int64_t deadInterval = 0;
    std::int64_t maxRetryConnection = 0;
    std::int64_t retryConnectionInterval = 0;
    std::int64_t roomStatusHelloInterval = 0;
    std::int64_t roomStatusDeadInterval = 0;
    std::int64_t joinRoomMaxRetryCounts = 0;
    std::int64_t joinRoomMaxRetryInterval = 0;
    std::int64_t listRoomInterval = 0;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("connectionId", &ConnectData::connectionID),
                          required("hello_interval", &ConnectData::helloInterval),
                          required("dead_interval", &ConnectData::deadInterval),
                          required("max_retry_connection", &ConnectData::maxRetryConnection),
                          required("retry_connection_interval", &ConnectData::retryConnectionInterval),
                          required("room_status_hello_interval", &ConnectData::roomStatusHelloInterval),
                          required("room_status_dead_interval", &ConnectData::roomStatusDeadInterval),
                          required("join_room_max_retry_counts", &ConnectData::joinRoomMaxRetryCounts),
                          required("join_room_max_retry_interval", &ConnectData::joinRoomMaxRetryInterval),
                          required("list_room_interval", &ConnectData::listRoomInterval)};
    }
    bool operator==(const ConnectData&) const = default;
};

struct HelloAckData {
    std::string connectionID;

    static constexpr auto codingFields() {
        return std::tuple{core::coding::required("connectionId", &HelloAckData::connectionID)};
    }
    bool operator==(const HelloAckData&) const = default;
};

// For example, {"all": {"k": ["a", "b"]}, "update": {"memberId": "a", "roomId": "r", "type": "t"}}
// gives one entry with two strings in `all`, and one update.
struct RoomMembers {
    struct RoomMembersUpdate {
        std::string memberID;
        std::string roomID;
        // Kept as plain text, so a value unknown to this client still decodes.
        std::string type;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("memberId", &RoomMembersUpdate::memberID),
                              required("roomId", &RoomMembersUpdate::roomID), required("type", &RoomMembersUpdate::type)};
        }
        bool operator==(const RoomMembersUpdate&) const = default;
    };

    // Iterates in key order, whatever the order in the JSON; the lists keep theirs, so ["a", "b"]
    // and ["b", "a"] compare unequal.
    std::map<std::string, std::vector<std::string>> all;
    RoomMembersUpdate update;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("all", &RoomMembers::all), required("update", &RoomMembers::update)};
    }
    bool operator==(const RoomMembers&) const = default;
};

// The record does not tell which of its three paths it came under; only the enclosing message
// does.
struct RoomStatusData {
    using Status = RoomStatus;

    std::string memberID;
    Status status;
    std::string roomID;
    std::string connectionID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &RoomStatusData::memberID), required("status", &RoomStatusData::status),
                          required("roomId", &RoomStatusData::roomID),
                          required("connectionId", &RoomStatusData::connectionID)};
    }
    // Includes connectionID, so the same member, room and status reported for two connections are
    // unequal.
    bool operator==(const RoomStatusData&) const = default;
};

}  // namespace nuvlo::socketsupport
