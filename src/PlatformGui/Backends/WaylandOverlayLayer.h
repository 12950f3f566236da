#pragma once

class QScreen;
class QWindow;

namespace nuvlo::platformgui {

// Puts `window` on the compositor's overlay layer, covering `screen`'s output above every window
// including full-screen ones, with the keyboard to itself: the layer shell of wlroots compositors
// (sway) and KWin. A full-screen window is not enough there: sway 1.10 keeps drawing a full-screen
// window that another one replaces. Call it before the window is first shown. False where the
// compositor offers no layer shell (GNOME), the session is not Wayland, or the program was built
// without the layer-shell library (Debian 12 has it for Qt 5 only); the caller then shows the
// window full screen.
bool placeOnOverlayLayer(QWindow* window, QScreen* screen);

// Whether the compositor offers the layer shell (zwlr_layer_shell_v1); asked once per process.
bool compositorOffersLayerShell();

}  // namespace nuvlo::platformgui
