#pragma once

// Helpers of the websocket model tests: sample records of the service, a change-notification
// frame around one event object, and a logger that keeps what it was given.

#include <spdlog/details/log_msg.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "NuvloCore/unit/AIAgentTestSupport.h"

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

class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Record {
        spdlog::level::level_enum level;
        std::string text;
        bool operator==(const Record&) const = default;
    };

    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        records_.push_back({message.level, std::string(message.payload.data(), message.payload.size())});
    }
    void flush_() override {}

private:
    std::vector<Record> records_;
};

inline std::pair<std::shared_ptr<spdlog::logger>, std::shared_ptr<CapturingSink>> capturingLogger(std::string name) {
    auto sink = std::make_shared<CapturingSink>();
    auto logger = std::make_shared<spdlog::logger>(std::move(name), sink);
    logger->set_level(spdlog::level::trace);
    return {logger, sink};
}

}  // namespace socket_test
