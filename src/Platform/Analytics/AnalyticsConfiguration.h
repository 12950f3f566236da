#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloRuntime/Clock.h"

namespace nuvlo::platform {

// The analytics client's settings. The key and hosts come from the build's deployment data;
// the rest are the client's defaults for batching and retrying.
struct AnalyticsConfiguration {
    // The remote settings resource: https://<settingsHost>/vendor_lib/v1/settings.
    static constexpr std::string_view kSettingsPath = "/vendor_lib/v1/settings";
    // Batches go to https://<upload host>/v1/batch.
    static constexpr std::string_view kBatchPath = "/v1/batch";

    std::string writeKey;      // 32 letters or digits, issued by the analytics service
    std::string settingsHost;  // host or host:port
    std::string uploadHost;    // host or host:port, until the remote settings name another
    std::size_t flushAt = 20;  // a batch leaves as soon as this many events wait
    runtime::Duration flushInterval = std::chrono::seconds(30);
    std::size_t maxBatchSize = 100;
    std::size_t maxQueueSize = 1000;  // beyond it the oldest waiting events are dropped
    runtime::Duration initialRetryDelay = std::chrono::seconds(1);
    runtime::Duration maxRetryDelay = std::chrono::minutes(10);

    // Why the configuration cannot be used, or nothing when it can.
    std::optional<std::string> problem() const;
};

// 32 ASCII letters or digits.
bool isValidWriteKey(std::string_view key);
// A host name or IPv4 address with an optional port: no scheme, user, path, query or spaces.
bool isValidHost(std::string_view host);

}  // namespace nuvlo::platform
