#pragma once

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace nuvlo::platformgui {

// One monitor's frozen picture: `geometry` in logical (device-independent) coordinates of the
// virtual desktop, `image` the monitor's own pixels as the display server handed them over (the
// server's pixel rectangle on X11, the portal picture's pixels on Wayland), never resampled.
// `devicePixelRatio` is the picture's pixels per point of `geometry`: what a selection in points
// is multiplied by to find its pixels. It comes from the server's sizes (the portal picture's
// size over the output's logical size), or on X11 is the factor Qt itself maps the screen's
// points to the server's pixels with; it is not what Qt 6.4 reports for a fractional Wayland
// output (2 at 1.25 and 1.5). `screen` is the QScreen it was read from (several X screens can
// share a name and a position, so overlays find theirs by it). Copies of a MonitorImage share
// the pixels.
//
// `pointerPixel`, where the display server can tell, is the pixel of `image` the pointer is on
// now, as the server itself knows it: toolkits round pointer positions to whole points (Qt 6.4
// does), and at 1.5 or 2 pixels per point whole points cannot reach every pixel. Empty where
// the server cannot tell (Wayland hands out no global pointer position) or the pointer is on
// another X screen.
struct MonitorImage {
    QPointer<QScreen> screen;
    QString name;
    QRect geometry;
    qreal devicePixelRatio = 1.0;
    QImage image;
    std::function<std::optional<QPoint>()> pointerPixel;
};

// Reads every monitor once. Throws PlatformGuiError when any monitor cannot be read: a capture
// is all monitors or nothing, never silently partial or empty.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual QCoro::Task<std::vector<MonitorImage>> captureMonitors() = 0;
    // Makes ready what the next capture needs (its buffers, written once), and returns the
    // monitors it would cover, their images null; nothing where the backend cannot tell without
    // asking the desktop. Throws PlatformGuiError.
    virtual std::vector<MonitorImage> prepare() { return {}; }

    // What a capture says about the desktop's own permission dialog (a one-time question whether
    // programs may read the screen), so the user hears why nothing happens yet.
    enum class PermissionPrompt {
        // The desktop is about to ask: said before the screen is asked for.
        coming,
        // No answer for a while: the desktop is most likely asking.
        likely,
        // The desktop answered (either way) or the capture ended: nothing more to explain.
        over,
    };
    // Sessions that never ask do not call it; `over` follows every `coming` or `likely`.
    void setPermissionPromptHandler(std::function<void(PermissionPrompt)> handler) { permissionPrompt_ = std::move(handler); }

protected:
    void permissionPrompt(PermissionPrompt prompt) const {
        if (permissionPrompt_) permissionPrompt_(prompt);
    }

private:
    std::function<void(PermissionPrompt)> permissionPrompt_;
};

}  // namespace nuvlo::platformgui
