#pragma once

// A log sink for tests: collects every record it is given (level, logger, text and the
// function that logged it).

#include <spdlog/sinks/base_sink.h>

#include <mutex>
#include <string>
#include <vector>

namespace nuvlo::testing {

class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
public:
    struct Record {
        spdlog::level::level_enum level;
        std::string logger;
        std::string text;
        std::string function;
    };

    std::vector<Record> records() {
        std::lock_guard lock(mutex_);
        return records_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        records_.clear();
    }

protected:
    void sink_it_(const spdlog::details::log_msg& message) override {
        records_.push_back({message.level, std::string(message.logger_name.data(), message.logger_name.size()),
                            std::string(message.payload.data(), message.payload.size()),
                            message.source.funcname ? message.source.funcname : ""});
    }
    void flush_() override {}

private:
    std::vector<Record> records_;
};

}  // namespace nuvlo::testing
