#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketLogger.h"

#include <spdlog/spdlog.h>

#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::store {

NuvloAIAgentSocketLogger::NuvloAIAgentSocketLogger(std::shared_ptr<spdlog::logger> systemLog)
    : systemLog_(systemLog ? std::move(systemLog) : runtime::logger("NuvloAIAgentSocket")) {}

void NuvloAIAgentSocketLogger::logMessage(const MessageBuilder& message, std::string_view type) {
    if (!log() || !systemLog_->should_log(spdlog::level::info)) return;
    systemLog_->info("{}: {}", type, message());
}

void NuvloAIAgentSocketLogger::logErrorMessage(const MessageBuilder& message, std::string_view type) {
    if (!log() || !systemLog_->should_log(spdlog::level::err)) return;
    systemLog_->error("{}: {}", type, message());
}

void NuvloAIAgentSocketLogger::logDebug(std::string_view message) {
    if (!log()) return;
    systemLog_->debug("{}", message);
}

void NuvloAIAgentSocketLogger::logError(const std::exception& error, std::string_view type) {
    if (!log() || !systemLog_->should_log(spdlog::level::err)) return;
    systemLog_->error("{}: {}", type, describeError(error));
}

}  // namespace nuvlo::store