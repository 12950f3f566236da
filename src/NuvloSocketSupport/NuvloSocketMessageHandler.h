#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "NuvloSocketSupport/IncomingMessageType.h"

namespace spdlog {
class logger;
}

namespace nuvlo::socketsupport {

// Turns one received text frame of the workspace websocket into an IncomingMessageType, or
// logs why it cannot. Keeps no state between frames.
class NuvloSocketMessageHandler {
public:
    using EventHandler = std::function<void(IncomingMessageType)>;

    // `logger` is the component log ("NuvloSocketMessageHandler").
    explicit NuvloSocketMessageHandler(std::shared_ptr<spdlog::logger> logger);
    virtual ~NuvloSocketMessageHandler();
    NuvloSocketMessageHandler(const NuvloSocketMessageHandler&) = delete;
    NuvloSocketMessageHandler& operator=(const NuvloSocketMessageHandler&) = delete;

    // Calls `onEvent` at most once, before returning, with the decoded frame. A frame that is
    // not a JSON object with a known "path", or whose envelope does not decode, is logged at
    // error level and produces no call; for room acknowledgements and change notifications the
    // decoding error is also dumped to standard output. Never throws a decoding error.
    virtual void handleMessage(std::string_view text, const EventHandler& onEvent) const;

    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }

private:
    std::shared_ptr<spdlog::logger> logger_;
};

}  // namespace nuvlo::socketsupport
