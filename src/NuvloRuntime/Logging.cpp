#include "NuvloRuntime/Logging.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>

#include "NuvloRuntime/Redaction.h"
#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::runtime {

namespace {

// The shared sink: redacts the message once, then hands it to every sink it holds.
class RedactingSink final : public spdlog::sinks::dist_sink<std::mutex> {
protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        const std::string redacted = redactText(std::string_view(message.payload.data(), message.payload.size()));
        spdlog::details::log_msg copy = message;
        copy.payload = spdlog::string_view_t(redacted.data(), redacted.size());
        dist_sink<std::mutex>::sink_it_(copy);
    }
};

spdlog::level::level_enum standardErrorLevel() {
    const char* configured = std::getenv("NUVLO_LOG_LEVEL");
    if (configured == nullptr || *configured == '\0') return spdlog::level::info;
    const auto level = spdlog::level::from_str(configured);
    // from_str gives "off" for unknown names; an unknown name should not silence the log.
    if (level == spdlog::level::off && std::string_view(configured) != "off") return spdlog::level::info;
    return level;
}

struct LogRegistry {
    std::mutex mutex;
    std::shared_ptr<RedactingSink> sink = std::make_shared<RedactingSink>();
    std::unordered_map<std::string, std::shared_ptr<spdlog::logger>> loggers;

    LogRegistry() {
        auto standardError = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        standardError->set_level(standardErrorLevel());
        sink->add_sink(std::move(standardError));
        sink->set_pattern("%Y-%m-%d %H:%M:%S.%e [%n] %l: %v");
    }
};

LogRegistry& registry() {
    // Never destroyed: components may log from static destructors and worker threads at exit.
    static auto* instance = new LogRegistry();
    return *instance;
}

}  // namespace

std::shared_ptr<spdlog::logger> logger(std::string_view component) {
    auto& state = registry();
    std::lock_guard lock(state.mutex);
    auto found = state.loggers.find(std::string(component));
    if (found != state.loggers.end()) return found->second;
    auto created = std::make_shared<spdlog::logger>(std::string(component), state.sink);
    created->set_level(spdlog::level::debug);
    created->flush_on(spdlog::level::err);
    state.loggers.emplace(std::string(component), created);
    return created;
}

void addLogSink(spdlog::sink_ptr sink) { registry().sink->add_sink(std::move(sink)); }

void removeLogSink(const spdlog::sink_ptr& sink) { registry().sink->remove_sink(sink); }

std::string errorLogText(const std::exception& error, std::string_view context) {
    std::string text = context.empty() ? std::string() : std::string(context) + ": ";
    text += error.what();
    if (const auto* domainError = dynamic_cast<const orvane::essentials::DomainError*>(&error)) {
        text += " [" + domainError->domain() + " " + std::to_string(domainError->code()) +
                (domainError->retryable() ? ", retryable]" : "]");
    }
    return text;
}

void logError(spdlog::logger& logger, const std::exception& error, std::string_view context) {
    logger.error("{}", errorLogText(error, context));
}

}  // namespace nuvlo::runtime
