#pragma once

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QRect>
#include <QString>
#include <QCoroTask>

#include <vector>

namespace nuvlo::platformgui {

// One monitor's frozen picture: `geometry` in logical (device-independent) coordinates of the
// virtual desktop, `image` at the monitor's native pixel size. `screen` is the QScreen it was read
// from (several X screens can share a name and a position, so overlays find theirs by it).
// Copies of a MonitorImage share the pixels.
struct MonitorImage {
    QPointer<QScreen> screen;
    QString name;
    QRect geometry;
    qreal devicePixelRatio = 1.0;
    QImage image;
};

// Reads every monitor once. Throws PlatformGuiError when any monitor cannot be read: a capture
// is all monitors or nothing, never silently partial or empty.
class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;
    virtual QCoro::Task<std::vector<MonitorImage>> captureMonitors() = 0;
    // Lets go of what a backend keeps between captures to start the next one sooner; images
    // still held stay valid.
    virtual void releaseKeptBuffers() {}
};

}  // namespace nuvlo::platformgui
