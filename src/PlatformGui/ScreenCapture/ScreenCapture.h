#pragma once

#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QRect>
#include <QString>
#include <QCoroTask>

#include <functional>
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

    // Called while a capture waits on the desktop, which is most likely asking the user whether
    // the program may read the screen (a one-time dialog of the desktop's own): the user should
    // hear why nothing happens yet. Sessions that never ask do not call it.
    void setPermissionPromptHandler(std::function<void()> handler) { permissionPrompt_ = std::move(handler); }

protected:
    void permissionPromptShown() const {
        if (permissionPrompt_) permissionPrompt_();
    }

private:
    std::function<void()> permissionPrompt_;
};

}  // namespace nuvlo::platformgui
