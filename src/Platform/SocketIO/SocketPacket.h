#pragma once

// Socket.IO protocol 5 packets, carried in Engine.IO message packets:
//   <type>[<attachments>-][<namespace>,][<ack id>][<JSON payload>]
// The namespace is written only when it is not "/". Binary packets (types 5 and 6) are
// refused: nothing this client talks to sends binary data. Pure code, fuzzed.

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::platform::socketio {

enum class SocketPacketType : int {
    connect = 0,
    disconnect = 1,
    event = 2,
    ack = 3,
    connectError = 4,
    binaryEvent = 5,
    binaryAck = 6,
};

struct SocketPacket {
    SocketPacketType type = SocketPacketType::event;
    std::string nsp = "/";
    std::optional<std::int64_t> id;
    // Null when the packet carries no payload.
    boost::json::value data;

    bool operator==(const SocketPacket&) const = default;
};

// Throws PacketError for anything that is not a well-formed packet whose payload fits its type:
// connect an object (or none), disconnect none, event a non-empty array led by the event name,
// ack an array, connect error an object or a string.
SocketPacket decodeSocketPacket(std::string_view text);
std::string encodeSocketPacket(const SocketPacket& packet);
// The same text, appended to `out` (a buffer kept between packets saves growing a new one).
void appendSocketPacket(std::string& out, const SocketPacket& packet);

// Largest acknowledgement id either side may use; beyond it ids would not survive a round trip
// through a JavaScript number.
inline constexpr std::int64_t kMaxAckID = (std::int64_t{1} << 53) - 1;

}  // namespace nuvlo::platform::socketio
