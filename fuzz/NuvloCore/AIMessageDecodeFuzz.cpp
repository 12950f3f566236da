// AI messages arrive from the agent socket: any text must either decode or fail with a
// DecodingError, and a decoded message must encode and decode again to an equal message that
// hashes alike.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "NuvloCore/AIAgent/AIAgentConversationData.h"
#include "NuvloCore/Coding/JSONCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nuvlo::core::coding;
    using Message = nuvlo::core::AIAgentConversationSession::Message;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Message message;
    try {
        message = decodeJSON<Message>(text);
    } catch (const DecodingError&) {
        return 0;
    }
    const Message again = decodeJSON<Message>(encodeJSON(message));
    if (!(again == message) || std::hash<Message>{}(again) != std::hash<Message>{}(message)) __builtin_trap();
    return 0;
}
