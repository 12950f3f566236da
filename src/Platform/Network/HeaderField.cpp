#include "Platform/Network/HeaderField.h"

#include <algorithm>

namespace nuvlo::platform {

bool isHeaderName(std::string_view name) {
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               extra.find(static_cast<char>(c)) != std::string_view::npos;
    });
}

bool isHeaderValue(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); });
}

std::optional<std::string> headerFieldProblem(std::string_view name, std::string_view value) {
    if (!isHeaderName(name)) {
        // The name itself may be what carries the line break: it is not repeated.
        return std::string("a header name is empty or holds characters other than letters, digits and !#$%&'*+-.^_`|~");
    }
    if (!isHeaderValue(value)) {
        return "the value of header " + std::string(name) + " holds a line break or control character";
    }
    return std::nullopt;
}

std::optional<std::string> requestMethodProblem(std::string_view method) {
    if (isHeaderName(method)) return std::nullopt;
    // Not repeated either: it may be what carries the line break.
    return std::string("the request method is empty or holds characters other than letters, digits and !#$%&'*+-.^_`|~");
}

}  // namespace nuvlo::platform
