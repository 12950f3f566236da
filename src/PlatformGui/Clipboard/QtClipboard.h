#pragma once

#include "PlatformGui/Clipboard/Clipboard.h"

namespace nuvlo::platformgui {

// QClipboard of the running QGuiApplication: serves X11 and Wayland sessions alike.
class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override;
    bool setPNG(const QByteArray& png) override;
};

}  // namespace nuvlo::platformgui
