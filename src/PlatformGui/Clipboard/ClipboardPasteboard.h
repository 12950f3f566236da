#pragma once

#include "OrvaneEssentials/PasteboardHelper.h"

namespace nuvlo::platformgui {

// The system clipboard through QClipboard (a QGuiApplication must exist). Copied text replaces
// what the clipboard held: kept older formats (an image, HTML) would be what rich editors paste.
class ClipboardPasteboard final : public orvane::essentials::PasteboardHelper {
public:
    void copy(std::string_view text) override;

    // Installs a ClipboardPasteboard as orvane::essentials::PasteboardHelper::shared().
    static void install();
};

}  // namespace nuvlo::platformgui
