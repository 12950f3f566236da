/*
 * Hands out spdlog loggers by name, creating each on stderr at first request, and masks
 * credentials in text by pattern.
 */
#include "Platform/SocketIO/PendingRuntimeShim.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <regex>

namespace nuvlo::pending {

std::shared_ptr<spdlog::logger> logger(std::string_view component) {
    const std::string name(component);
    if (auto existing = spdlog::get(name)) return existing;
    try {
        return spdlog::stderr_color_mt(name);
    } catch (const spdlog::spdlog_ex&) {
        return spdlog::get(name);  // another thread registered it first
    }
}

std::string redactText(std::string_view text) {
    static const std::regex bearer(R"((Bearer(%20|\+|\s)+)[^\s&"',;]+)", std::regex::icase);
    // The name is kept and the value masked up to the next separator. The match may start inside a
    // longer name, so "apikey=abc" is masked too.
    static const std::regex query(R"(((token|authToken|access_token|key|signature)=)[^\s&"',;]+)", std::regex::icase);
    const std::string result = std::regex_replace(std::string(text), bearer, "$1<redacted>");
    return std::regex_replace(result, query, "$1<redacted>");
}

}  // namespace nuvlo::pending
