/*
 * Compares header names without regard to ASCII case and picks out the statuses worth repeating.
 */
#include "NuvloAWS/HTTP/HTTPResponse.h"

#include <algorithm>

namespace nuvlo::aws {

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::optional<std::string_view> HTTPResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The view points into this response's own string, so it must not outlive the response or
        // a change to its headers.
        if (equalsIgnoringCase(key, name)) return std::string_view(value);
    }
    return std::nullopt;
}

bool isTransientStatus(int status) noexcept { return status == 500 || status == 502 || status == 503 || status == 504; }

}  // namespace nuvlo::aws
