#pragma once

// One named spdlog logger per component ("NuvloStore", "NuvloWebSocket", "UserDefaults", ...),
// created on first use. All of them write through one shared sink that caps the length of every
// message and redacts it (Redaction.h) before it reaches standard error or any sink added for
// tests; a message that no sink would print at its level is dropped without that work. Levels in use:
// debug, info, error. Standard error shows info and above; NUVLO_LOG_LEVEL=debug (or trace,
// warn, error, off) changes that at start-up. Safe to call from any thread.

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace nuvlo::runtime {

std::shared_ptr<spdlog::logger> logger(std::string_view component);

// Everything every logger writes, at every level, also goes to `sink` (already redacted) until
// it is removed. Tests use this to see what reached the log.
void addLogSink(spdlog::sink_ptr sink);
void removeLogSink(const spdlog::sink_ptr& sink);

// One error-level line for any error: "<context>: <description>", and for the project's errors
// (orvane::essentials::DomainError) " [<domain> <code>]", with ", retryable" inside the brackets
// when a repeat may succeed. Without a context the line starts with the description.
std::string errorLogText(const std::exception& error, std::string_view context = {});
void logError(spdlog::logger& logger, const std::exception& error, std::string_view context = {});

}  // namespace nuvlo::runtime
