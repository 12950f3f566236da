#include "PlatformGui/Activation/WindowActivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <xcb/xcb.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace nuvlo::platformgui {

namespace {

// Qt's X11 platform: the server's time now (a round trip through a property change), and the
// time Qt stamps its own requests with, _NET_ACTIVE_WINDOW and the window's user time among them.
// Qt moves that time only forward.
using SetTime = void (*)(QScreen*, std::uint32_t);

std::optional<std::uint32_t> x11ServerTimeNow(QPlatformNativeInterface& native, QScreen* screen) {
    const auto time = static_cast<std::uint32_t>(reinterpret_cast<quintptr>(native.nativeResourceForScreen("gettimestamp", screen)));
    return time == 0 ? std::nullopt : std::optional(time);
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : XCB_ATOM_NONE;
}

// The root of the first X screen: the one the window manager of the session manages.
xcb_window_t firstRoot(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem == 0 ? XCB_WINDOW_NONE : screens.data->root;
}

// Asks the window manager to activate `window`, as `source` (1 an application, 2 the user through
// a pager or the like), at `time`.
void sendActiveWindowRequest(xcb_connection_t* connection, xcb_window_t window, std::uint32_t source, std::uint32_t time) {
    const xcb_window_t root = firstRoot(connection);
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    if (root == XCB_WINDOW_NONE || active == XCB_ATOM_NONE) return;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = source;
    event.data.data32[1] = time;
    event.data.data32[2] = XCB_WINDOW_NONE;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

std::uint32_t serverTimeNow() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!native || !screen) return XCB_CURRENT_TIME;
    return x11ServerTimeNow(*native, screen).value_or(XCB_CURRENT_TIME);
}

}  // namespace

std::optional<std::uint32_t> activeDesktopWindow() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
    xcb_connection_t* connection = x11Connection();
    if (!connection) return std::nullopt;
    const xcb_window_t root = firstRoot(connection);
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    if (root == XCB_WINDOW_NONE || active == XCB_ATOM_NONE) return std::nullopt;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, active, XCB_ATOM_WINDOW, 0, 1);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) return std::nullopt;
    const auto window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return window == XCB_WINDOW_NONE ? std::nullopt : std::optional(window);
}

void activateDesktopWindow(std::uint32_t window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || window == XCB_WINDOW_NONE) return;
    xcb_connection_t* connection = x11Connection();
    if (!connection) return;
    sendActiveWindowRequest(connection, window, 2, serverTimeNow());
}

std::string activationTokenOfThisStart() {
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        if (const QByteArray value = qgetenv(name); !value.isEmpty()) return value.toStdString();
    }
    return {};
}

std::optional<std::uint32_t> startupTimeOf(std::string_view startupID) {
    constexpr std::string_view kMark = "_TIME";
    const std::size_t at = startupID.rfind(kMark);
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view digits = startupID.substr(at + kMark.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    if (error != std::errc() || end != digits.data() + digits.size() || time == 0) return std::nullopt;
    return time;
}

void bringToFront(QWindow& window, const std::string& activationToken) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
        if (native && screen) {
            std::optional<std::uint32_t> time = startupTimeOf(activationToken);
            if (!time) time = x11ServerTimeNow(*native, screen);
            if (time) {
                for (const char* setter : {"setapptime", "setappusertime"}) {
                    // Qt hands every such function out as one generic pointer type.
                    auto* function = reinterpret_cast<void*>(native->nativeResourceFunctionForScreen(setter));
                    if (auto set = reinterpret_cast<SetTime>(function)) set(screen, *time);
                }
            }
            // Qt asks as an application (source indication 1), which a window manager may still
            // refuse when the window the user works in (a browser whose own callback dialog the
            // user just answered) acted later than the request's time says. The request is the
            // user's, handed over from a launcher or a browser: once the window is mapped it is
            // also asked for as the user's, as a pager or a task bar would.
            if (xcb_connection_t* connection = x11Connection(); connection && window.isVisible()) {
                window.raise();
                window.requestActivate();
                sendActiveWindowRequest(connection, static_cast<xcb_window_t>(window.winId()), 2,
                                        time.value_or(XCB_CURRENT_TIME));
                return;
            }
        }
    } else if (platform.startsWith(QLatin1String("wayland")) && !activationToken.empty()) {
        // Qt's Wayland platform hands this token to the compositor with the next activation.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    }
    window.raise();
    window.requestActivate();
}

}  // namespace nuvlo::platformgui
