#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::platform {

class DesktopEntryError : public std::runtime_error {
public:
    enum class Kind {
        invalidValue,        // a name, path or scheme that an entry cannot hold safely
        writeFailed,         // the entry file could not be written
        registrationFailed,  // xdg-mime did not make the entry the handler of its schemes
    };

    DesktopEntryError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace nuvlo::platform
