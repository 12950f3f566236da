#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvlo::aws {

// A received HTTP response, its body already freed of chunked framing and content encoding.
struct HTTPResponse {
    int status = 0;
    std::string reason;
    std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
    std::string body;

    bool isSuccess() const noexcept { return status >= 200 && status < 300; }
    // The first header of that name (compared without case).
    std::optional<std::string_view> header(std::string_view name) const;
};

// 500, 502, 503, 504: a fault of the server that a later repeat may not meet.
bool isTransientStatus(int status) noexcept;

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace nuvlo::aws
