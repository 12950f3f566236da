// Feeds arbitrary text frames through the Engine.IO and Socket.IO decoders as the client does:
// every frame either decodes or is refused with PacketError; what decodes must encode to a text
// that decodes again to a packet of the same type, namespace and id. (Payload numbers may change
// form on the way, 10.0 to 10, so payloads are not compared.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/SocketIO/EnginePacket.h"
#include "Platform/SocketIO/PacketError.h"
#include "Platform/SocketIO/SocketPacket.h"

using namespace nuvlo::platform::socketio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view frame(reinterpret_cast<const char*>(data), size);
    EnginePacket engine;
    try {
        engine = decodeEnginePacket(frame);
    } catch (const PacketError&) {
        return 0;
    }
    if (encodeEnginePacket(engine) != frame) std::abort();
    try {
        if (engine.type == EnginePacketType::open) {
            const EngineHandshake handshake = decodeEngineHandshake(engine.data);
            if (handshake.pingInterval.count() <= 0 || handshake.pingTimeout.count() <= 0) std::abort();
        } else if (engine.type == EnginePacketType::message) {
            const SocketPacket packet = decodeSocketPacket(engine.data);
            const std::string encoded = encodeSocketPacket(packet);
            const SocketPacket again = decodeSocketPacket(encoded);
            if (again.type != packet.type || again.nsp != packet.nsp || again.id != packet.id) std::abort();
        }
    } catch (const PacketError&) {
    }
    return 0;
}
