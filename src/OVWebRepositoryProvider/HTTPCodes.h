#pragma once

namespace orvane::web {

// The status codes that count as success: lower bound included, upper bound excluded.
struct HTTPCodes {
    int lowerBound = 200;
    int upperBound = 300;

    constexpr bool contains(int status) const { return status >= lowerBound && status < upperBound; }

    static const HTTPCodes success;
};

inline constexpr HTTPCodes HTTPCodes::success{200, 300};

}  // namespace orvane::web
