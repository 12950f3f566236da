#pragma once

#include <string>

#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::platformgui {

// What a desktop service of this session could not do.
class PlatformGuiError : public orvane::essentials::DomainError {
public:
    enum class Code {
        unsupportedSession,  // the session offers no such service (or no backend exists for it)
        captureFailed,       // a monitor could not be read
        hotkeyTaken,         // another program holds the key combination
        serviceUnavailable,  // the desktop service (bus name, tray host) is not there
        captureRefused,      // the desktop declined a screenshot or wants the user to allow it first
    };

    PlatformGuiError(Code code, const std::string& message)
        : DomainError("PlatformGui.PlatformGuiError", static_cast<std::int64_t>(code), message) {}
    Code code() const noexcept { return static_cast<Code>(DomainError::code()); }
};

}  // namespace nuvlo::platformgui
