#pragma once

// Decoding the application's own JSON resource files (orvane::essentials::resourceDirectory()). These files
// ship with the build, so a missing, unreadable or undecodable one is a broken build: the
// program stops with a message naming it. Never use this for input from outside.

#include <string>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::core {

namespace detail {

// The file's text; stops the program when it is missing or cannot be read.
std::string readJSONResource(std::string_view name);
[[noreturn]] void stopOnBrokenResource(const std::string& message);

// "NuvloData" for nuvlo::core::NuvloData: the type's name without namespaces.
template <class T>
std::string_view unqualifiedTypeName() {
    std::string_view name = __PRETTY_FUNCTION__;
    const std::size_t start = name.find("T = ");
    if (start == std::string_view::npos) return "value";
    name.remove_prefix(start + 4);
    name = name.substr(0, name.find_first_of(";]"));
    // The last "::" outside template arguments.
    int depth = 0;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') cut = i + 2;
    }
    return name.substr(cut);
}

}  // namespace detail

// Dates are seconds since 1970.
template <class T>
T loadJSONResource(std::string_view name) {
    const std::string text = detail::readJSONResource(name);
    try {
        return coding::decodeJSON<T>(text);
    } catch (const coding::DecodingError& error) {
        detail::stopOnBrokenResource("Couldn't parse " + std::string(name) + " as " +
                                     std::string(detail::unqualifiedTypeName<T>()) + ":\n" + error.what());
    }
}

}  // namespace nuvlo::core