#pragma once

#include <cstdint>
#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::platform {

// What the analytics client reports to its error handler. Tracking itself never fails towards
// its caller; these only say what the client could not do.
class AnalyticsError final : public orvane::essentials::DomainError {
public:
    enum class Kind : std::int64_t {
        invalidConfiguration,  // no valid write key or host: analytics stays off
        encoding,              // an event's properties could not be encoded; the event is dropped
        upload,                // a batch could not be delivered (retryable() says whether it is retried)
        rejected,              // the service refused a batch; it is dropped
        settings,              // the remote settings could not be read; the defaults stay
        queueFull,             // the queue was full; the oldest events were dropped
    };

    AnalyticsError(Kind kind, const std::string& description, bool retryable = false)
        : DomainError("Platform.AnalyticsError", static_cast<std::int64_t>(kind), description, retryable), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace nuvlo::platform
