/*
 * Checks analytics settings by their form alone, without contacting a host. problem() goes through
 * the fields in order and returns a text for the first one that fails, or nothing. Hosts are held
 * to isValidHost(), which the client also applies to a host named by the remote settings.
 */
#include "Platform/Analytics/AnalyticsConfiguration.h"

#include <algorithm>
#include <cctype>

namespace nuvlo::platform {

bool isValidWriteKey(std::string_view key) {
    // std::isalnum follows the C locale in force and may accept bytes from 0x80 up, so these are
    // ruled out separately.
    return key.size() == 32 &&
           std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c) != 0 && c < 0x80; });
}

bool isValidHost(std::string_view host) {
    if (host.empty() || host.size() > 255) return false;
    std::string_view name = host;
    if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        const auto port = host.substr(colon + 1);
        // Five digits at most keep std::stoi within range: "99999" still converts and then fails
        // the 65535 limit.
        if (port.empty() || port.size() > 5) return false;
        if (!std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) return false;
        if (std::stoi(std::string(port)) == 0 || std::stoi(std::string(port)) > 65535) return false;
    }
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (std::isalnum(c) != 0 && c < 0x80) || c == '.' || c == '-';
    });
}

std::optional<std::string> AnalyticsConfiguration::problem() const {
    if (!isValidWriteKey(writeKey)) return "the write key is missing or not 32 letters and digits";
    if (!isValidHost(settingsHost)) return "the settings host '" + settingsHost + "' is not a host[:port]";
    if (!isValidHost(uploadHost)) return "the upload host '" + uploadHost + "' is not a host[:port]";
    if (flushAt == 0 || maxBatchSize == 0 || maxQueueSize == 0) return "the batch and queue sizes must be positive";
    return std::nullopt;
}

}  // namespace nuvlo::platform
