#include "PlatformGui/Backends/WaylandOutputPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client-core.h>

#include <cstdint>

namespace nuvlo::platformgui {

namespace {
// xdg_toplevel.set_fullscreen(output): request 11 of the stable xdg-shell protocol, whose
// numbering never changes.
constexpr std::uint32_t kXdgToplevelSetFullscreen = 11;
}  // namespace

bool showFullScreenOnOutput(QWindow* window, QScreen* screen) {
    if (!window || !screen || !QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native) return false;
    auto* toplevel = static_cast<wl_proxy*>(native->nativeResourceForWindow("xdg_toplevel", window));
    auto* output = static_cast<wl_proxy*>(native->nativeResourceForScreen("output", screen));
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (!toplevel || !output || !display) return false;
    wl_proxy_marshal(toplevel, kXdgToplevelSetFullscreen, output);
    wl_display_flush(display);
    return true;
}

}  // namespace nuvlo::platformgui
