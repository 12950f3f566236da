#pragma once

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <functional>
#include <vector>

#include "PlatformGui/ScreenCapture/ScreenCapture.h"

struct xcb_connection_t;

namespace nuvlo::platformgui {

// One monitor as the X server sees it: a rectangle in pixels of one X screen's root window.
struct X11MonitorRegion {
    QPointer<QScreen> screen;
    QString name;
    int rootIndex = 0;        // which X screen (root window) shows it
    QRect native;             // pixels, in that root window
    QRect logical;            // the QScreen's geometry
    qreal devicePixelRatio = 1.0;
};

// Screen capture of an X11 session: each monitor read once from its root window at native
// pixel size, through MIT-SHM when the server can share memory with us (the image then lives in
// the shared segment, not copied), otherwise through a plain GetImage whose reply becomes the
// image. Requests for all monitors go out before the first reply is awaited.
class X11ScreenCapture final : public ScreenCapture {
public:
    using MonitorSource = std::function<std::vector<X11MonitorRegion>()>;

    // `connection` defaults to Qt's own; `monitors` to every QScreen of the application.
    explicit X11ScreenCapture(xcb_connection_t* connection = nullptr, MonitorSource monitors = {});

    QCoro::Task<std::vector<MonitorImage>> captureMonitors() override;

    // The application's QScreens mapped onto the server's root windows. Screens that share a
    // virtual desktop share a root; the desktop of the primary screen is the display's default
    // X screen, the others follow in the server's order.
    static std::vector<X11MonitorRegion> applicationMonitors(xcb_connection_t* connection);

    // Whether the last capture used shared memory for every monitor.
    bool usedSharedMemory() const noexcept { return usedSharedMemory_; }
    // Turns shared memory off (to measure or test the plain path).
    void setSharedMemoryAllowed(bool allowed) noexcept { sharedMemoryAllowed_ = allowed; }

private:
    std::vector<MonitorImage> capture();

    xcb_connection_t* connection_;
    MonitorSource monitors_;
    bool sharedMemoryAllowed_ = true;
    bool usedSharedMemory_ = false;
};

}  // namespace nuvlo::platformgui
