#pragma once

// Helpers of the websocket model tests: sample records of the service, a change-notification
// frame around one event object, and what one component wrote to the log.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/unit/AIAgentTestSupport.h"
#include "NuvloRuntime/Logging.h"
#include "support/CapturingSink.h"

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

    explicit ComponentLog(std::string component)
        : component_(std::move(component)), sink_(std::make_shared<nuvlo::testing::CapturingSink>()) {
        nuvlo::runtime::addLogSink(sink_);
    }
    ~ComponentLog() { nuvlo::runtime::removeLogSink(sink_); }
    ComponentLog(const ComponentLog&) = delete;
    ComponentLog& operator=(const ComponentLog&) = delete;

    std::vector<Record> records() const {
        std::vector<Record> selected;
        for (const auto& record : sink_->records()) {
            if (record.logger == component_) selected.push_back({record.level, record.text});
        }
        return selected;
    }

private:
    std::string component_;
    std::shared_ptr<nuvlo::testing::CapturingSink> sink_;
};

}  // namespace socket_test
