#include <spdlog/logger.h>
#include <spdlog/sinks/null_sink.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"

// Whatever the service sends as a text frame, the handler returns normally and calls back at
// most once, with the case of the frame's path.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const nuvlo::socketsupport::NuvloSocketMessageHandler handler(
        std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int calls = 0;
    handler.handleMessage(text, [&](const nuvlo::socketsupport::IncomingMessageType& message) {
        ++calls;
        (void)message.path();
    });
    if (calls > 1) std::abort();
    return 0;
}
