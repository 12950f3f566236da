#pragma once

// Bringing one of our windows to the front when the user asked for it outside the program: a
// second start from a launcher or a terminal, a sign-in finished in the browser. Window managers
// that prevent focus stealing (openbox among them) compare the request's time with the user's
// last action in the window that has the keyboard, and leave a request timed before that action
// in the background. A background program's own idea of the time is the last event it saw, often
// long ago; the time of the action that asked for the window is the proper one. A launcher gives
// it in the start's startup ID ("..._TIME<server time>"); a browser or a terminal gives none, and
// then the request is the user's action of this very moment, timed with the X server's clock now.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QWindow;

namespace nuvlo::platformgui {

// The token the desktop gave this start to show a window with: the startup ID on X11
// (DESKTOP_STARTUP_ID), the activation token on Wayland (XDG_ACTIVATION_TOKEN); empty when
// there is none. Read before the application object exists: Qt takes them from the environment.
std::string activationTokenOfThisStart();

// The X server time a startup ID carries ("..._TIME<decimal>"); nothing when it carries none or
// zero.
std::optional<std::uint32_t> startupTimeOf(std::string_view startupID);

// Raises `window` and asks for the keyboard for it, timed as described above (`activationToken`
// from the start that asked, or empty). On Wayland the token goes to the compositor as the
// activation token; without one the compositor decides. The window may be unmapped yet: it is
// activated once it is mapped.
void bringToFront(QWindow& window, const std::string& activationToken);

// The window the desktop's window manager has active now, any program's (X11: the root's
// _NET_ACTIVE_WINDOW); nothing without X11, a window manager that names one, or an active window.
std::optional<std::uint32_t> activeDesktopWindow();

// Gives the keyboard to the desktop window `window` (one activeDesktopWindow() named) on the
// user's behalf: the request is the user's own action of this moment (a capture left with Escape
// goes back to where the user was), so it is sent as the user's (source indication 2) and timed
// with the X server's clock now, which focus-stealing prevention lets through. Nothing without X11.
void activateDesktopWindow(std::uint32_t window);

}  // namespace nuvlo::platformgui
