#pragma once

#include <atomic>
#include <exception>
#include <memory>
#include <string_view>

#include "Platform/SocketIO/SocketLogger.h"

namespace spdlog {
class logger;
}

namespace nuvlo::store {

// The log of the AI agent socket: the client's own lines and those of the Socket.IO client,
// in the component log "NuvloAIAgentSocket". Its log flag silences both; with it off no message
// is even built. No line carries the connection core::URL or the token (the Socket.IO client never
// passes them in).
class NuvloAIAgentSocketLogger final : public platform::socketio::SocketLogger {
public:
    // `systemLog` is where lines go; the component's shared logger when empty.
    explicit NuvloAIAgentSocketLogger(std::shared_ptr<spdlog::logger> systemLog = {});

    bool log() const override { return log_.load(std::memory_order_relaxed); }
    void setLog(bool log) override { log_.store(log, std::memory_order_relaxed); }

    // "<type>: <message>" at the default (info) and error levels.
    void logMessage(const MessageBuilder& message, std::string_view type) override;
    void logErrorMessage(const MessageBuilder& message, std::string_view type) override;
    // The bare message at debug level.
    void logDebug(std::string_view message);
    // "<type>: <error's text>" at error level.
    void logError(const std::exception& error, std::string_view type);

private:
    std::atomic<bool> log_{true};
    std::shared_ptr<spdlog::logger> systemLog_;
};

}  // namespace nuvlo::store