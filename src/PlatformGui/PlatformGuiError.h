#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::platformgui {

// What a desktop service of this session could not do.
class PlatformGuiError : public std::runtime_error {
public:
    enum class Code {
        unsupportedSession,  // the session offers no such service (or no backend exists for it)
        captureFailed,       // a monitor could not be read
        hotkeyTaken,         // another program holds the key combination
        serviceUnavailable,  // the desktop service (bus name, tray host) is not there
    };

    PlatformGuiError(Code code, const std::string& message) : std::runtime_error(message), code_(code) {}
    Code code() const noexcept { return code_; }

private:
    Code code_;
};

}  // namespace nuvlo::platformgui
