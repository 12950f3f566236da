#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "NuvloRuntime/DumpRateLimiter.h"
#include "NuvloSocketSupport/IncomingMessageType.h"

namespace spdlog {
class logger;
}

namespace nuvlo::socketsupport {

// Turns one received text frame of the workspace websocket into an IncomingMessageType, or
// logs why it cannot. Keeps no state between frames but how many lines of unreadable frames and
// skipped changes it showed lately: a peer that sends them without pause gets a few shown, then
// one a minute, and a count of the rest. Main thread.
class NuvloSocketMessageHandler {
public:
    using EventHandler = std::function<void(IncomingMessageType)>;

    // Logs as "NuvloSocketMessageHandler"; `clock` paces the lines a peer's frames cause.
    explicit NuvloSocketMessageHandler(runtime::Clock& clock);
    virtual ~NuvloSocketMessageHandler();
    NuvloSocketMessageHandler(const NuvloSocketMessageHandler&) = delete;
    NuvloSocketMessageHandler& operator=(const NuvloSocketMessageHandler&) = delete;

    // Calls `onEvent` at most once, before returning, with the decoded frame. A frame that is
    // not a JSON object with a known "path", or whose envelope does not decode, is logged at
    // error level and produces no call; for room acknowledgements and change notifications the
    // decoding error is also dumped to standard output. Those lines and dumps are cut and paced
    // as runtime::DumpRateLimiter says. Changes of a notification that were set
    // aside (an event of a kind without a case) are logged one line each, paced the same way.
    // Never throws a decoding error.
    virtual void handleMessage(std::string_view text, const EventHandler& onEvent) const;

    const std::shared_ptr<spdlog::logger>& logger() const { return logger_; }

private:
    std::optional<IncomingMessageType> decodeFromEvents(std::string_view text) const;
    std::optional<IncomingMessageType> decodeFromTree(std::string_view text) const;
    // Logs `line` (and writes `standardOutputDump`, when not empty) if the pace allows.
    void reportUnreadable(std::string_view line, std::string_view standardOutputDump = {}) const;

    std::shared_ptr<spdlog::logger> logger_;
    mutable runtime::DumpRateLimiter dumps_;
    mutable runtime::DumpRateLimiter skippedChanges_;
};

}  // namespace nuvlo::socketsupport
