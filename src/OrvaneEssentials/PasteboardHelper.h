#pragma once

// Copying text to the system clipboard. The module has no user-interface library of its own, so
// the application installs the implementation at start-up (the Qt clipboard adapter of NuvloUI);
// tests install their own.

#include <memory>
#include <string_view>

namespace orvane::essentials {

class PasteboardHelper {
public:
    virtual ~PasteboardHelper() = default;

    // Puts the text on the clipboard as plain text.
    virtual void copy(std::string_view text) = 0;

    // The installed instance; std::logic_error when none has been installed.
    static PasteboardHelper& shared();
    static void setShared(std::shared_ptr<PasteboardHelper> helper);
};

}  // namespace orvane::essentials