#pragma once

// Helpers of the websocket model tests: sample records of the service, a change-notification
// frame around one event object, and what one component wrote to the log.

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/unit/AIAgentTestSupport.h"
#include "NuvloRuntime/Logging.h"

namespace socket_test {

using namespace aiagent_test;  // with the workspace record helpers and samples

inline const std::string kMember(kMinimalMember);
inline const std::string kComment =
    R"({"commentId":"c1","commentAuthor":)" + kMember + R"(,"createAt":300,"updateAt":400})";
inline const std::string kReaction = R"({"code":"ok","reactionId":"r1","reactionAuthor":)" + kMember + "}";

// A change-event object: {"event": name, "eventData": data}.
inline std::string eventObject(const std::string& name, const std::string& eventData) {
    return R"({"event":")" + name + R"(","eventData":)" + eventData + "}";
}

// One ChangeNotifyData element holding the event object under the code "c1".
inline std::string notifyElement(const std::string& event) {
    return R"({"codes":{"c1":{"version":1,"latestChangeEvent":)" + event + R"(,"trigger":{}}}})";
}

// A whole "change_notify" frame.
inline std::string changeNotifyFrame(const std::string& elements) {
    return R"({"id":"f1","action":"notification","path":"change_notify","data":[)" + elements +
           R"(],"meta":{"version":"service 1"}})";
}

// What one component wrote to the log while this lives (every level, already redacted).
class ComponentLog {
public:
    struct Record {
        spdlog::level::level_enum level;
        std::string text;
        bool operator==(const Record&) const = default;
    };

    explicit ComponentLog(std::string component) : sink_(std::make_shared<Sink>(std::move(component))) {
        nuvlo::runtime::addLogSink(sink_);
    }
    ~ComponentLog() { nuvlo::runtime::removeLogSink(sink_); }
    ComponentLog(const ComponentLog&) = delete;
    ComponentLog& operator=(const ComponentLog&) = delete;

    std::vector<Record> records() const { return sink_->records(); }

private:
    class Sink final : public spdlog::sinks::base_sink<std::mutex> {
    public:
        explicit Sink(std::string component) : component_(std::move(component)) {}
        std::vector<Record> records() {
            std::lock_guard lock(mutex_);
            return records_;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg& message) override {
            if (std::string_view(message.logger_name.data(), message.logger_name.size()) != component_) return;
            records_.push_back({message.level, std::string(message.payload.data(), message.payload.size())});
        }
        void flush_() override {}

    private:
        std::string component_;
        std::vector<Record> records_;
    };
    std::shared_ptr<Sink> sink_;
};

}  // namespace socket_test
