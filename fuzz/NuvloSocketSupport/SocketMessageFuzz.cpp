#include <spdlog/logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/ManualClock.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

// Whatever the service sends as a text frame, the handler returns normally and calls back at
// most once, with the case of the frame's path. Frames it decodes straight from the parser's
// events must be what the value tree decodes for that path, and the tree must decode them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The handler's log says why a frame was dropped; here it would only slow the search down.
    static const bool quiet = [] {
        nuvlo::runtime::logger("NuvloSocketMessageHandler")->set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    static nuvlo::runtime::ManualClock clock;
    static const nuvlo::socketsupport::NuvloSocketMessageHandler handler(clock);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int calls = 0;
    handler.handleMessage(text, [&](const nuvlo::socketsupport::IncomingMessageType& message) {
        ++calls;
        std::visit(
            [text](const auto& kind) {
                namespace coding = nuvlo::core::coding;
                try {
                    const auto tree = coding::parseJSON(text);
                    if (!(coding::decodeValue<decltype(kind.message)>(tree) == kind.message)) std::abort();
                } catch (const coding::DecodingError&) {
                    std::abort();
                }
            },
            message.value);
    });
    if (calls > 1) std::abort();
    return 0;
}
