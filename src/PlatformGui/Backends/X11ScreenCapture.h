#pragma once

#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "PlatformGui/ScreenCapture/ScreenCapture.h"

struct xcb_connection_t;

namespace nuvlo::platformgui {

// One monitor as the X server sees it: a rectangle in pixels of one X screen's root window.
struct X11MonitorRegion {
    QPointer<QScreen> screen;
    QString name;
    int rootIndex = 0;        // which X screen (root window) shows it
    QRect native;             // pixels, in that root window, as the server reports them
    QRect logical;            // the same monitor in points, as Qt maps the screen's windows
    qreal devicePixelRatio = 1.0;  // pixels per point of Qt's mapping (QT_SCALE_FACTOR and the like)
};

// Screen capture of an X11 session: each monitor read once from its root window at native
// pixel size, through MIT-SHM when the server can share memory with us (the image then lives in
// the shared segment, not copied), otherwise through a plain GetImage whose reply becomes the
// image. Requests for all monitors go out before the first reply is awaited.
//
// The segments stay attached between captures: a fresh screen-sized segment costs the server a
// page fault on every page it writes, which is most of a capture's time at 4K. A segment is
// written again only once every image made from it is gone; one still held gets a new segment
// beside it. prepare() makes, attaches and writes once a segment per monitor before the first
// capture, so that no capture pays for first writes either.
class X11ScreenCapture final : public ScreenCapture {
public:
    using MonitorSource = std::function<std::vector<X11MonitorRegion>()>;

    // `connection` defaults to Qt's own; `monitors` to every QScreen of the application.
    explicit X11ScreenCapture(xcb_connection_t* connection = nullptr, MonitorSource monitors = {});
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    QCoro::Task<std::vector<MonitorImage>> captureMonitors() override;
    std::vector<MonitorImage> prepare() override;
    // How many shared segments are kept for the next capture.
    std::size_t keptSegmentCount() const noexcept { return kept_.size(); }
    // The bytes of the kept segments that hold memory now (written).
    std::size_t keptResidentBytes() const;

    // The application's QScreens mapped onto the server's root windows. Screens that share a
    // virtual desktop share a root; the desktop of the primary screen is the display's default
    // X screen, the others follow in the server's order.
    static std::vector<X11MonitorRegion> applicationMonitors(xcb_connection_t* connection);

    // Whether the last capture used shared memory for every monitor.
    bool usedSharedMemory() const noexcept { return usedSharedMemory_; }
    // Turns shared memory off (to measure or test the plain path).
    void setSharedMemoryAllowed(bool allowed) noexcept { sharedMemoryAllowed_ = allowed; }

    struct KeptSegment;

private:
    std::vector<MonitorImage> capture();
    xcb_connection_t* useConnection();
    std::shared_ptr<KeptSegment> segmentFor(xcb_connection_t* connection, std::size_t bytes, std::vector<std::shared_ptr<KeptSegment>>& taken);
    void detach(KeptSegment& segment);
    void detachAll();
    static MonitorImage monitorOf(const X11MonitorRegion& region, QImage image, std::function<std::optional<QPoint>()> pointerPixel);

    xcb_connection_t* connection_;
    xcb_connection_t* keptOn_ = nullptr;  // the connection the kept segments are attached on
    std::vector<std::shared_ptr<KeptSegment>> kept_;
    MonitorSource monitors_;
    bool sharedMemoryAllowed_ = true;
    bool usedSharedMemory_ = false;
};

}  // namespace nuvlo::platformgui
