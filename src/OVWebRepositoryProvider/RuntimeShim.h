/*
 * Hands out named spdlog loggers that share one fan-out sink, and masks secrets in headers, free
 * text and URLs bound for the log. Because the loggers hold the same sink, one added through
 * addLogSink() also reaches loggers created earlier. The redact functions return a new string and
 * leave their input unchanged.
 */
#pragma once

// Stand-in for the shared runtime pieces (component loggers, log capture, redaction, the
// environment's hosts) until they land; it goes away once they do.

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <string_view>

namespace nuvlo::runtime {

namespace shim {
inline std::shared_ptr<spdlog::sinks::dist_sink_mt> sharedSink() {
    static auto sink = [] {
        auto dist = std::make_shared<spdlog::sinks::dist_sink_mt>();
        auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
        // Only stderr is held to info: the loggers pass everything from trace up, so an added sink
        // can still receive the finer levels.
        console->set_level(spdlog::level::info);
        dist->add_sink(console);
        return dist;
    }();
    return sink;
}

inline std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may give for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}
}  // namespace shim

inline std::shared_ptr<spdlog::logger> logger(std::string_view component) {
    static std::mutex mutex;
    // Lookup and registration must be one step, since spdlog throws when a name is registered
    // twice.
    std::lock_guard lock(mutex);
    const std::string name(component);
    if (auto existing = spdlog::get(name)) return existing;
    auto created = std::make_shared<spdlog::logger>(name, shim::sharedSink());
    created->set_level(spdlog::level::trace);
    spdlog::register_logger(created);
    return created;
}

inline void addLogSink(spdlog::sink_ptr sink) { shim::sharedSink()->add_sink(std::move(sink)); }

inline bool isSensitiveHeader(std::string_view name) {
    const auto lowered = shim::lower(name);
    return lowered == "authorization" || lowered == "cookie" || lowered == "set-cookie" ||
           lowered == "proxy-authorization";
}

inline std::string redactHeader(std::string_view name, std::string_view value) {
    if (isSensitiveHeader(name)) return "<redacted>";
    return std::string(value);
}

// Keeps the scheme or key and masks what follows: Bearer abc becomes Bearer <redacted>, and
// "token": "a\"b" becomes "token": "<redacted>", as an escaped quote does not end the value.
inline std::string redactText(std::string_view text) {
    static const std::regex bearer(R"((Bearer|Basic)(\s|%20)+[A-Za-z0-9._~+/=-]+)", std::regex::icase);
    static const std::regex secrets(
        R"re(("(?:token|access_token|refresh_token|password|authToken)"\s*:\s*)"(?:[^"\\]|\\.)*")re");
    std::string out = std::regex_replace(std::string(text), bearer, "$1 <redacted>");
    return std::regex_replace(out, secrets, "$1\"<redacted>\"");
}

inline std::string redactURL(std::string_view url) {
    // A value ends at & or #, so ?token=abc&x=1 becomes ?token=<redacted>&x=1.
    static const std::regex tokenQuery(R"(((?:^|[?&])(?:authToken|token|access_token|password)=)[^&#]*)",
                                       std::regex::icase);
    return std::regex_replace(std::string(url), tokenQuery, "$1<redacted>");
}

}  // namespace nuvlo::runtime

namespace nuvlo {

// The environment's hosts (bare host[:port], no scheme).
struct NuvloEnv {
    static std::string domain();
    static std::string apiDomain();
};

}  // namespace nuvlo
