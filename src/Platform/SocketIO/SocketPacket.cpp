#include "Platform/SocketIO/SocketPacket.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include "NuvloCore/Coding/JSONText.h"
#include "Platform/SocketIO/PacketError.h"

namespace nuvlo::platform::socketio {

namespace json = boost::json;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool payloadFits(SocketPacketType type, const json::value& payload, bool present) {
    switch (type) {
        case SocketPacketType::connect:
            return !present || payload.is_object();
        case SocketPacketType::disconnect:
            return !present;
        case SocketPacketType::connectError:
            return present && (payload.is_object() || payload.is_string());
        case SocketPacketType::event: {
            if (!present || !payload.is_array()) return false;
            const auto& items = payload.get_array();
            return !items.empty() && items.front().is_string();
        }
        case SocketPacketType::ack:
            return present && payload.is_array();
        case SocketPacketType::binaryEvent:
        case SocketPacketType::binaryAck:
            return false;
    }
    return false;
}

}  // namespace

SocketPacket decodeSocketPacket(std::string_view text) {
    if (text.empty()) throw PacketError("empty Socket.IO packet");
    if (!isDigit(text.front()) || text.front() > '6') throw PacketError("unknown Socket.IO packet type");
    SocketPacket packet;
    packet.type = static_cast<SocketPacketType>(text.front() - '0');
    if (packet.type == SocketPacketType::binaryEvent || packet.type == SocketPacketType::binaryAck) {
        throw PacketError("binary Socket.IO packets are not supported");
    }
    std::size_t position = 1;

    if (position < text.size() && text[position] == '/') {
        const auto comma = text.find(',', position);
        const auto end = comma == std::string_view::npos ? text.size() : comma;
        packet.nsp = std::string(text.substr(position, end - position));
        position = comma == std::string_view::npos ? end : end + 1;
    }

    std::size_t digits = 0;
    std::int64_t id = 0;
    while (position < text.size() && isDigit(text[position])) {
        if (++digits > 16) throw PacketError("Socket.IO acknowledgement id too long");
        id = id * 10 + (text[position] - '0');
        ++position;
    }
    if (digits > 0) {
        if (id > kMaxAckID) throw PacketError("Socket.IO acknowledgement id too large");
        if (packet.type != SocketPacketType::event && packet.type != SocketPacketType::ack) {
            throw PacketError("Socket.IO acknowledgement id on a packet that takes none");
        }
        packet.id = id;
    } else if (packet.type == SocketPacketType::ack) {
        throw PacketError("Socket.IO acknowledgement without an id");
    }

    const bool present = position < text.size();
    if (present) {
        try {
            packet.data = core::coding::parseJSON(text.substr(position));
        } catch (const std::exception&) {
            throw PacketError("Socket.IO packet payload is not JSON");
        }
    }
    if (!payloadFits(packet.type, packet.data, present)) {
        throw PacketError("Socket.IO packet payload does not fit its type");
    }
    return packet;
}

std::string encodeSocketPacket(const SocketPacket& packet) {
    std::string text;
    appendSocketPacket(text, packet);
    return text;
}

void appendSocketPacket(std::string& text, const SocketPacket& packet) {
    text += static_cast<char>('0' + static_cast<int>(packet.type));
    if (packet.nsp != "/" && !packet.nsp.empty()) {
        text += packet.nsp;
        text += ',';
    }
    if (packet.id) text += std::to_string(*packet.id);
    if (!packet.data.is_null()) core::coding::appendJSON(text, packet.data);
}

}  // namespace nuvlo::platform::socketio
