/*
 * Tests screen access by trying it: one blocking round trip asks for a single pixel, and getting a
 * reply at all means yes, whatever the pixel holds.
 */
#include "PlatformGui/Backends/X11ScreenAccess.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace nuvlo::platformgui {

bool x11CanReadScreen(xcb_connection_t* connection) {
    if (!connection) {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return false;
        connection = x11->connection();
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen) return false;
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection, xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, 1, 1, ~0u), &error),
        &std::free);
    // A refused read sets error and leaves reply null; a successful one leaves error null, which
    // free ignores.
    std::free(error);
    return reply != nullptr;
}

}  // namespace nuvlo::platformgui
