#pragma once

// Paints a known picture straight onto the X server's root windows, so a capture can be checked
// pixel by pixel against what was drawn. The pattern differs per root window and per pixel, and
// between variants (a later picture over the same screen).

#include <QColor>
#include <QGuiApplication>
#include <QImage>

#include <xcb/xcb.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace nuvlo::testing {

inline QRgb patternPixel(int rootIndex, int x, int y, int variant = 0) {
    return qRgb((x + 61 * variant) % 251, y % 241, (x / 251 + 7 * (y / 241) + 97 * rootIndex) % 256);
}

inline xcb_connection_t* qtXcbConnection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) throw std::runtime_error("these tests need an X server (QT_QPA_PLATFORM=xcb)");
    return x11->connection();
}

inline std::vector<xcb_screen_t*> xcbRoots(xcb_connection_t* connection) {
    std::vector<xcb_screen_t*> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it)) roots.push_back(it.data);
    return roots;
}

// Fills every root window with the pattern and waits until the server has drawn it.
inline void paintPatternOnRoots(int variant = 0) {
    xcb_connection_t* connection = qtXcbConnection();
    const auto roots = xcbRoots(connection);
    for (std::size_t index = 0; index < roots.size(); ++index) {
        const xcb_screen_t* screen = roots[index];
        const xcb_gcontext_t gc = xcb_generate_id(connection);
        xcb_create_gc(connection, gc, screen->root, 0, nullptr);
        const int width = screen->width_in_pixels, height = screen->height_in_pixels;
        const int rowsPerStrip = std::max(1, int((xcb_get_maximum_request_length(connection) * 4 - 64) / (width * 4)));
        std::vector<std::uint32_t> strip;
        for (int top = 0; top < height; top += rowsPerStrip) {
            const int rows = std::min(rowsPerStrip, height - top);
            strip.resize(std::size_t(width) * rows);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < width; ++x) strip[std::size_t(y) * width + x] = patternPixel(int(index), x, top + y, variant) & 0xFFFFFF;
            }
            xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, std::uint16_t(width), std::uint16_t(rows), 0,
                          std::int16_t(top), 0, screen->root_depth, std::uint32_t(strip.size() * 4),
                          reinterpret_cast<const std::uint8_t*>(strip.data()));
        }
        xcb_free_gc(connection, gc);
    }
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));  // a round trip
}

// The number of pixels of `image` that differ from the pattern of `rootIndex` shifted by `origin`.
inline int patternMismatches(const QImage& image, int rootIndex, QPoint origin, int variant = 0) {
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) != (patternPixel(rootIndex, origin.x() + x, origin.y() + y, variant) & 0xFFFFFF)) ++mismatches;
        }
    }
    return mismatches;
}

}  // namespace nuvlo::testing
