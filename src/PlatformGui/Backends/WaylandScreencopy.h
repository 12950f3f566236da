#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct wl_display;
struct wl_output;

namespace nuvlo::platformgui {

// wlroots' screen copy (zwlr_screencopy_manager_v1: sway, river, Wayfire, Hyprland): each
// output's own buffer, at its own pixel size, straight from the compositor. Unlike the
// screenshot portal, which draws the whole desktop into one picture at the greatest scale, it
// neither resamples an output of lower scale nor an output whose size in points is a fraction.
// Runs on a queue of its own on the application's Wayland connection, so Qt's objects and
// dispatching are untouched, and blocks until every output is copied or the time is up (the
// compositor's next frame of each output). Called on the thread Qt's Wayland objects live on:
// Qt's own reads of the connection go on meanwhile on its event thread.
class WaylandScreencopy {
public:
    struct Outcome {
        // Whether the compositor offers the protocol at all (else nothing was asked).
        bool offered = false;
        // One per output asked for, in that order, as RGB32, rows from the top; empty on failure.
        std::vector<QImage> images;
        // Why it failed; empty when every output was copied.
        QString error;
    };

    // Copies each output (without the pointer), upright as the user sees it. `outputs` are Qt's
    // own wl_output objects, `names` their names (a rotated output's copy comes in its buffer's
    // orientation and is turned by the transform the compositor states under that name).
    static Outcome copy(wl_display* display, const std::vector<wl_output*>& outputs, const std::vector<QString>& names, int timeoutMs = 5000);

    // A buffer as an output of that wl_output transform shows it.
    static QImage upright(const QImage& buffer, std::int32_t transform);
};

}  // namespace nuvlo::platformgui
