#include "PlatformGui/Activation/WindowActivation.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <charconv>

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

}  // namespace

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
        }
    } else if (platform.startsWith(QLatin1String("wayland")) && !activationToken.empty()) {
        // Qt's Wayland platform hands this token to the compositor with the next activation.
        qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    }
    window.raise();
    window.requestActivate();
}

}  // namespace nuvlo::platformgui
