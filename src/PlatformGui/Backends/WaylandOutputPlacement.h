#pragma once

class QScreen;
class QWindow;

namespace nuvlo::platformgui {

// Asks the compositor to show `window` full screen on `screen`'s output. Qt 6.4 asks for full
// screen without naming an output, which leaves the choice to the compositor (the focused output,
// as a rule), so several full-screen windows all land on one output; the shell's own request
// names the output. Call it once the window is shown. False when the window or the screen is not
// a Wayland one (the request was not made).
bool showFullScreenOnOutput(QWindow* window, QScreen* screen);

}  // namespace nuvlo::platformgui
