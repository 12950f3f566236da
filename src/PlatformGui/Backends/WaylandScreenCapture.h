#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "PlatformGui/ScreenCapture/ScreenCapture.h"

namespace nuvlo::platformgui {

// One output as the compositor lays it out: `logical` in the desktop's logical coordinates,
// `scale` what Qt reports as its ratio (not used for the pixels: Qt 6.4 says 2 at 1.25 and 1.5).
struct WaylandOutput {
    QPointer<QScreen> screen;
    QString name;
    QRect logical;
    qreal scale = 1.0;
};

// Cuts the portal's picture of the whole desktop into one picture per output, by the outputs'
// logical geometry and the picture's own density (its size over the layout's). The picture
// covers the outputs' bounding box at one uniform density (compositors render it at the largest
// output scale); each piece keeps the picture's pixels, never resampled, and carries that
// density as its pixels per point, so an output of lower scale comes at the picture's density.
// Throws captureFailed when the picture does not fit the layout, so a capture is never cut from
// the wrong place.
std::vector<MonitorImage> splitDesktopImage(const QImage& desktop, const std::vector<WaylandOutput>& outputs);

// Screen capture of a Wayland session through the desktop portal's Screenshot interface, asked
// not to show any dialog. The portal writes the picture to a file and hands back its URI; the
// file is read once and removed. A portal that is missing or refuses makes the capture fail with
// a message saying so; one that has not answered after a moment is most likely showing the
// desktop's one-time permission dialog (the permission prompt handler is called), and one that
// has not answered within the time limit fails the capture too. Where the desktop keeps its
// answer in the portal's permission store (GNOME), a capture for which it keeps no answer says so
// before the portal asks.
class WaylandScreenCapture final : public ScreenCapture {
public:
    using OutputSource = std::function<std::vector<WaylandOutput>()>;
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";

    // `outputs` defaults to the application's QScreens.
    explicit WaylandScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus(), QString portalService = kPortalService,
                                  OutputSource outputs = {});

    QCoro::Task<std::vector<MonitorImage>> captureMonitors() override;

    static std::vector<WaylandOutput> applicationOutputs();
    // How long the portal may take to answer; a permission dialog left open ends the capture
    // (and is closed).
    void setResponseTimeout(std::chrono::milliseconds timeout) noexcept { responseTimeout_ = timeout; }
    // How long an answer may take before the permission prompt handler is called.
    void setPromptDelay(std::chrono::milliseconds delay) noexcept { promptDelay_ = delay; }
    // The permission store the desktop's portal keeps its screenshot answer in; while it holds
    // no answer, the capture announces the desktop's dialog before asking. Empty: not read.
    void setPermissionStore(QString service) { permissionStore_ = std::move(service); }
    static constexpr const char* kPermissionStoreService = "org.freedesktop.impl.portal.PermissionStore";
    // The compositor's own screenshot service the desktop's portal takes its pictures from.
    // When the portal refuses while that service is not on the bus, the desktop cannot take
    // screenshots at all (no dialog was shown, no setting allows it), and the capture says so.
    // Empty: not asked.
    void setCompositorScreenshotService(QString service) { compositorService_ = std::move(service); }
    // KWin's: it offers it only while it draws with OpenGL, which it does not without a graphics
    // device (a virtual machine without 3D, KWin 6 on a machine without /dev/dri).
    static constexpr const char* kKWinScreenshotService = "org.kde.KWin.ScreenShot2";

    // Where each output's own pixels come from, ahead of the portal's one picture of the whole
    // desktop (drawn at the greatest scale, so an output of lower scale comes resampled):
    enum class OutputPixels {
        portal,          // only the portal (GNOME offers nothing else to programs)
        wlrScreencopy,   // wlroots' screen copy on the application's connection, where offered
        kwinScreenshot,  // KWin's screenshot interface per screen, where it lets the program use it
    };
    void setOutputPixels(OutputPixels source) noexcept { outputPixels_ = source; }
    // The source for a desktop (XDG_CURRENT_DESKTOP).
    static OutputPixels outputPixelsFor(const QString& desktop);

private:
    // Whether the permission store keeps no answer of the desktop's for us (it will ask).
    QCoro::Task<bool> desktopWillAsk();
    // Whether a name has an owner on the bus.
    QCoro::Task<bool> runs(const QString& service);
    // Each output's own pixels from the compositor; nothing where it does not hand them out.
    QCoro::Task<std::optional<std::vector<MonitorImage>>> ownPixels(const std::vector<WaylandOutput>& outputs);

    QDBusConnection bus_;
    QString portalService_;
    OutputSource outputs_;
    QString permissionStore_;
    QString compositorService_;
    std::chrono::milliseconds responseTimeout_{std::chrono::seconds(30)};
    std::chrono::milliseconds promptDelay_{std::chrono::milliseconds(1500)};
    OutputPixels outputPixels_ = OutputPixels::portal;
};

// One picture per output from the outputs' own pixels: each output's picture at its own density
// (its pixel width over its width in points, which at 1.75 is 1920 / 1097, not 1.75, so that the
// output's last pixel is a selection's reach). Throws captureFailed when a picture does not have
// the output's shape (a rotated output the source hands over unrotated), so nothing is cut from
// the wrong place.
std::vector<MonitorImage> ownOutputImages(std::vector<QImage> images, const std::vector<WaylandOutput>& outputs);

}  // namespace nuvlo::platformgui
