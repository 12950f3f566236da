#pragma once

// Stand-ins for the runtime's logging and redaction helpers until they are available here;
// callers switch to Platform/Runtime/Logging.h and Redaction.h and this file (with its .cpp)
// goes.

#include <memory>
#include <string>
#include <string_view>

namespace spdlog {
class logger;
}

namespace nuvlo::pending {

// One named logger per component, shared by everyone who asks for the same name.
std::shared_ptr<spdlog::logger> logger(std::string_view component);

// Hides credentials that may sit in a text: bearer tokens and token-like query values.
std::string redactText(std::string_view text);

}  // namespace nuvlo::pending
