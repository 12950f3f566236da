#pragma once

// Where one of the application's windows goes: inside the work area of the screen the user is
// on (the screen less its panels), with the window manager's frame around it, and where the user
// last left it on that screen. Pure geometry in the screen's logical pixels.

#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>

namespace nuvlo::capture {

struct WindowPlacement {
    // The window's own area (without the frame). `wanted` is its size on a screen where it fits
    // and where the user left none; `minimum` the least its content needs; `remembered` the
    // window's own area when the user last left it on this screen. The size is the remembered
    // one, else the wanted one, shrunk to what the work area leaves inside `frame` (never below
    // `minimum` where that fits); the place is the remembered one, else centred, moved inside.
    static QRect place(QSize wanted, QSize minimum, const QRect& workArea, const QMargins& frame,
                       const std::optional<QRect>& remembered);

    // The frame a window manager draws around a window not yet shown, which the work area must
    // also hold: a title bar about as high as common themes draw at 150%.
    static QMargins assumedFrame() { return QMargins(0, 40, 0, 0); }

    // The text a place is remembered as ("x y width height"), and back (nothing when the text
    // is not one).
    static std::string text(const QRect& area);
    static std::optional<QRect> fromText(const std::string& text);
};

}  // namespace nuvlo::capture
