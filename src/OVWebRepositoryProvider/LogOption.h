#pragma once

#include <algorithm>
#include <vector>

namespace orvane::web {

// What a web API client logs; an option is on when the list holds it.
enum class LogOption { request, response, data, error };

using LogOptions = std::vector<LogOption>;

inline bool contains(const LogOptions& options, LogOption option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

}  // namespace orvane::web
