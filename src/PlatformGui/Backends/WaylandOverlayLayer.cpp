#include "PlatformGui/Backends/WaylandOverlayLayer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <cstring>

#if NUVLO_HAVE_LAYER_SHELL
#include <LayerShellQt/Window>
#endif

namespace nuvlo::platformgui {

namespace {

bool isWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

// Reads the compositor's globals on a queue of our own, so that Qt's queue and its registry are
// left untouched.
bool registryHasLayerShell() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
    if (!display) return false;
    wl_event_queue* queue = wl_display_create_queue(display);
    if (!queue) return false;
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
    wl_registry* registry = wl_display_get_registry(wrapper);
    bool found = false;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &found);
    const bool answered = wl_display_roundtrip_queue(display, queue) >= 0;
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapper);
    wl_event_queue_destroy(queue);
    return answered && found;
}

}  // namespace

bool compositorOffersLayerShell() {
    static const bool offered = isWayland() && registryHasLayerShell();
    return offered;
}

bool placeOnOverlayLayer(QWindow* window, QScreen* screen) {
#if NUVLO_HAVE_LAYER_SHELL
    if (!window || !screen || !compositorOffersLayerShell()) return false;
    window->setScreen(screen);
    LayerShellQt::Window* layer = LayerShellQt::Window::get(window);
    if (!layer) return false;
    layer->setScope(QStringLiteral("nuvlo-capture-overlay"));
    layer->setLayer(LayerShellQt::Window::LayerOverlay);
    layer->setScreenConfiguration(LayerShellQt::Window::ScreenFromQWindow);
    layer->setAnchors(LayerShellQt::Window::Anchors(LayerShellQt::Window::AnchorTop | LayerShellQt::Window::AnchorBottom |
                                                    LayerShellQt::Window::AnchorLeft | LayerShellQt::Window::AnchorRight));
    // Over panels and docks too: the whole output is frozen and selectable.
    layer->setExclusiveZone(-1);
    layer->setKeyboardInteractivity(LayerShellQt::Window::KeyboardInteractivityExclusive);
    return true;
#else
    (void)window;
    (void)screen;
    return false;
#endif
}

}  // namespace nuvlo::platformgui
