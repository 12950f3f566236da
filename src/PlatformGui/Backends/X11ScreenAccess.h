#pragma once

struct xcb_connection_t;

namespace nuvlo::platformgui {

// Whether this X client may read the pixels of the screen: one pixel of the default root window
// is asked for. X11 has no permission prompt; a server with an access-control extension (or a
// nested, restricted session) refuses the read, and that is what a capture would meet too.
// `connection` defaults to Qt's own; false when the application has no X connection.
bool x11CanReadScreen(xcb_connection_t* connection = nullptr);

}  // namespace nuvlo::platformgui
