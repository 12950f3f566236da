/*
 * Turns Engine.IO text frames into typed packets and back, and reads the server's open packet into
 * an EngineHandshake. Input it refuses comes out as a PacketError, JSON failures included, so a
 * caller has one exception type to catch. An open frame is read in two steps: a packet decoder
 * strips the type digit, and decodeEngineHandshake takes the data that remains. Nothing is kept
 * between calls.
 */
#include "Platform/SocketIO/EnginePacket.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <limits>

#include "NuvloCore/Coding/JSONText.h"
#include "Platform/SocketIO/PacketError.h"

namespace nuvlo::platform::socketio {

namespace json = boost::json;

EnginePacket decodeEnginePacket(std::string_view frame) {
    if (frame.empty()) throw PacketError("empty Engine.IO packet");
    const char type = frame.front();
    if (type < '0' || type > '6') throw PacketError("unknown Engine.IO packet type");
    return {static_cast<EnginePacketType>(type), std::string(frame.substr(1))};
}

// Shifts the data down over the type digit inside the same string and then moves it out, so a
// large message needs no second buffer: "4hello" becomes a message packet with the data "hello".
EnginePacket decodeEnginePacketFrom(std::string&& frame) {
    if (frame.empty()) throw PacketError("empty Engine.IO packet");
    const char type = frame.front();
    if (type < '0' || type > '6') throw PacketError("unknown Engine.IO packet type");
    frame.erase(0, 1);
    return {static_cast<EnginePacketType>(type), std::move(frame)};
}

std::string encodeEnginePacket(const EnginePacket& packet) {
    std::string frame;
    frame.reserve(packet.data.size() + 1);
    frame += static_cast<char>(packet.type);
    frame += packet.data;
    return frame;
}

namespace {

// Timers take int milliseconds; anything longer is not a heartbeat a server means.
std::chrono::milliseconds readInterval(const json::object& handshake, std::string_view key) {
    const auto* value = handshake.if_contains(key);
    if (value == nullptr) throw PacketError("Engine.IO handshake without " + std::string(key));
    std::int64_t milliseconds = 0;
    // An integer is required: 25000 is accepted, while 25000.0 parses as a double and is refused.
    if (value->is_int64()) {
        milliseconds = value->get_int64();
    } else if (value->is_uint64() && value->get_uint64() <= std::numeric_limits<std::uint32_t>::max()) {
        milliseconds = static_cast<std::int64_t>(value->get_uint64());
    } else {
        throw PacketError("Engine.IO handshake with a non-integral " + std::string(key));
    }
    if (milliseconds <= 0 || milliseconds > std::numeric_limits<int>::max() / 2) {
        throw PacketError("Engine.IO handshake with an out-of-range " + std::string(key));
    }
    return std::chrono::milliseconds(milliseconds);
}

}  // namespace

EngineHandshake decodeEngineHandshake(std::string_view data) {
    // Declared outside the try because object and sid below point into it.
    json::value value;
    try {
        value = core::coding::parseJSON(data);
    } catch (const std::exception&) {
        throw PacketError("Engine.IO handshake is not JSON");
    }
    const auto* object = value.if_object();
    if (object == nullptr) throw PacketError("Engine.IO handshake is not an object");
    EngineHandshake handshake;
    const auto* sid = object->if_contains("sid");
    if (sid == nullptr || !sid->is_string() || sid->get_string().empty()) {
        throw PacketError("Engine.IO handshake without a session id");
    }
    handshake.sid = std::string(sid->get_string());
    if (const auto* upgrades = object->if_contains("upgrades"); upgrades != nullptr && upgrades->is_array()) {
        for (const auto& upgrade : upgrades->get_array()) {
            if (upgrade.is_string()) handshake.upgrades.emplace_back(upgrade.get_string());
        }
    }
    // Zero and negative values are refused by readInterval, not raised to the minimum; a positive
    // 500 becomes 1000 and 90000 becomes 60000.
    handshake.pingInterval = std::clamp(readInterval(*object, "pingInterval"), kShortestPingPeriod, kLongestPingInterval);
    handshake.pingTimeout = std::clamp(readInterval(*object, "pingTimeout"), kShortestPingPeriod, kLongestPingTimeout);
    // Optional, unlike the heartbeat values: it stays 0 when missing or not an integer.
    if (const auto* maxPayload = object->if_contains("maxPayload"); maxPayload != nullptr && maxPayload->is_int64()) {
        handshake.maxPayload = maxPayload->get_int64();
    }
    return handshake;
}

}  // namespace nuvlo::platform::socketio
