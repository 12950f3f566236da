#include <spdlog/logger.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "NuvloRuntime/Logging.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

// Whatever the service sends as a text frame, the handler returns normally and calls back at
// most once, with the case of the frame's path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The handler's log says why a frame was dropped; here it would only slow the search down.
    static const bool quiet = [] {
        nuvlo::runtime::logger("NuvloSocketMessageHandler")->set_level(spdlog::level::off);
        return true;
    }();
    (void)quiet;
    const auto& handler = nuvlo::socketsupport::NuvloSocketMessageHandler::shared();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int calls = 0;
    handler.handleMessage(text, [&](const nuvlo::socketsupport::IncomingMessageType& message) {
        ++calls;
        (void)message.path();
    });
    if (calls > 1) std::abort();
    return 0;
}
