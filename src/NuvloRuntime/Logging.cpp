#include "NuvloRuntime/Logging.h"

#include <spdlog/details/log_msg.h>
#include <spdlog/formatter.h>
#include <spdlog/sinks/sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "NuvloRuntime/Redaction.h"
#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::runtime {

namespace {

// The shared sink: caps and redacts a message once, then hands it to every sink it holds.
// Messages no held sink would print are dropped before any of that work, and the redaction
// runs outside the lock, so one long line never holds up the other threads that log.
class RedactingSink final : public spdlog::sinks::sink {
public:
    void add_sink(spdlog::sink_ptr sink) {
        std::lock_guard lock(mutex_);
        sinks_.push_back(std::move(sink));
    }

    void remove_sink(const spdlog::sink_ptr& sink) {
        std::lock_guard lock(mutex_);
        std::erase(sinks_, sink);
    }

    void log(const spdlog::details::log_msg& message) override {
        std::vector<spdlog::sink_ptr> targets;
        {
            std::lock_guard lock(mutex_);
            for (const auto& sink : sinks_) {
                if (sink->should_log(message.level)) targets.push_back(sink);
            }
        }
        if (targets.empty()) return;
        const std::string redacted = redactForLog(std::string_view(message.payload.data(), message.payload.size()));
        spdlog::details::log_msg copy = message;
        copy.payload = spdlog::string_view_t(redacted.data(), redacted.size());
        for (const auto& sink : targets) sink->log(copy);
    }

    void flush() override {
        for (const auto& sink : snapshot()) sink->flush();
    }

    void set_pattern(const std::string& pattern) override {
        for (const auto& sink : snapshot()) sink->set_pattern(pattern);
    }

    void set_formatter(std::unique_ptr<spdlog::formatter> formatter) override {
        for (const auto& sink : snapshot()) sink->set_formatter(formatter->clone());
    }

private:
    std::vector<spdlog::sink_ptr> snapshot() {
        std::lock_guard lock(mutex_);
        return sinks_;
    }

    std::mutex mutex_;
    std::vector<spdlog::sink_ptr> sinks_;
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
