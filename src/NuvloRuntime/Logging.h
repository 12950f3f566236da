#pragma once

// One named spdlog logger per component ("NuvloStore", "NuvloWebSocket", "UserDefaults", ...),
// created on first use. All of them write through one shared sink that redacts every message
// (Redaction.h) before it reaches standard error or any sink added for tests. Levels in use:
// debug, info, error. Standard error shows info and above; NUVLO_LOG_LEVEL=debug (or trace,
// warn, error, off) changes that at start-up. Safe to call from any thread.

#include <spdlog/common.h>
#include <spdlog/logger.h>

#include <memory>
#include <string_view>

namespace nuvlo::runtime {

std::shared_ptr<spdlog::logger> logger(std::string_view component);

// Everything every logger writes, at every level, also goes to `sink` (already redacted) until
// it is removed. Tests use this to see what reached the log.
void addLogSink(spdlog::sink_ptr sink);
void removeLogSink(const spdlog::sink_ptr& sink);

}  // namespace nuvlo::runtime
