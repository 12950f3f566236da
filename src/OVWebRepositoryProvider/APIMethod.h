#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace orvane::web {

enum class APIMethod { get, post, del, patch };

inline constexpr std::array kAPIMethodTexts{
    std::pair{APIMethod::get, std::string_view("GET")},
    std::pair{APIMethod::post, std::string_view("POST")},
    std::pair{APIMethod::del, std::string_view("DELETE")},
    std::pair{APIMethod::patch, std::string_view("PATCH")},
};

constexpr std::string_view rawValue(APIMethod method) {
    for (const auto& [candidate, text] : kAPIMethodTexts) {
        if (candidate == method) return text;
    }
    return {};
}

// Exactly one of the four texts, letter case included.
constexpr std::optional<APIMethod> apiMethodFromRawValue(std::string_view text) {
    for (const auto& [method, candidate] : kAPIMethodTexts) {
        if (candidate == text) return method;
    }
    return std::nullopt;
}

}  // namespace orvane::web
