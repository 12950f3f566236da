#pragma once

// Engine.IO protocol 4 packets as they travel over the websocket transport: one packet per text
// frame, a type digit followed by the packet's data. Pure code, fuzzed.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nuvlo::platform::socketio {

enum class EnginePacketType : char {
    open = '0',
    close = '1',
    ping = '2',
    pong = '3',
    message = '4',
    upgrade = '5',
    noop = '6',
};

struct EnginePacket {
    EnginePacketType type = EnginePacketType::message;
    std::string data;

    bool operator==(const EnginePacket&) const = default;
};

// The server's open packet: the session and the heartbeat it promises.
struct EngineHandshake {
    std::string sid;
    std::vector<std::string> upgrades;
    std::chrono::milliseconds pingInterval{0};
    std::chrono::milliseconds pingTimeout{0};
    std::int64_t maxPayload = 0;

    bool operator==(const EngineHandshake&) const = default;
};

// Throws PacketError for an empty frame or an unknown type. The second form reuses the frame's
// storage for the data.
EnginePacket decodeEnginePacket(std::string_view frame);
EnginePacket decodeEnginePacketFrom(std::string&& frame);
std::string encodeEnginePacket(const EnginePacket& packet);

// The longest heartbeat we wait for: a server that announces more still has to ping within
// this, so a silent server is noticed within two minutes.
inline constexpr std::chrono::milliseconds kShortestPingPeriod{1'000};
inline constexpr std::chrono::milliseconds kLongestPingInterval{60'000};
inline constexpr std::chrono::milliseconds kLongestPingTimeout{60'000};

// The data of an open packet. Throws PacketError when it is not the handshake object or when the
// heartbeat values are missing, negative or absurd. The ping interval and time-out are brought
// into kShortestPingPeriod .. kLongestPingInterval / kLongestPingTimeout.
EngineHandshake decodeEngineHandshake(std::string_view data);

}  // namespace nuvlo::platform::socketio
