#include "support/KWinFakeInput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <cstring>
#include <string>

#include <wayland-client.h>

#include "fake-input-client-protocol.h"

namespace nuvlo::testing {

namespace {

constexpr std::uint32_t kLeftButton = 0x110;  // BTN_LEFT
constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

// The entry KWin looks for: its Exec is the executable's own path, with nothing after it.
void writeDesktopEntry() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications");
    QDir().mkpath(folder);
    const QString executable = QCoreApplication::applicationFilePath();
    QFile entry(folder + u'/' + QFileInfo(executable).fileName() + QStringLiteral("-fake-input.desktop"));
    if (!entry.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw KWinFakeInputError("cannot write " + entry.fileName().toStdString() + ": " + entry.errorString().toStdString());
    }
    entry.write("[Desktop Entry]\nType=Application\nName=Test input\nNoDisplay=true\nExec=" + executable.toUtf8() +
                "\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n");
}

}  // namespace

struct KWinFakeInput::Connection {
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    org_kde_kwin_fake_input* input = nullptr;

    ~Connection() {
        if (input) org_kde_kwin_fake_input_destroy(input);
        if (registry) wl_registry_destroy(registry);
        if (display) wl_display_disconnect(display);
    }

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
        auto* self = static_cast<Connection*>(data);
        if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
            self->input = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
        }
    }
    static void globalRemoved(void*, wl_registry*, std::uint32_t) {}
};

KWinFakeInput::KWinFakeInput() {
    writeDesktopEntry();
    static const wl_registry_listener listener{&Connection::global, &Connection::globalRemoved};
    // KWin reads the desktop entries again only now and then: until it has, it does not offer
    // the protocol to this program.
    for (int attempt = 0; attempt < 50 && !(connection_ && connection_->input); ++attempt) {
        if (attempt > 0) QThread::msleep(100);
        connection_ = std::make_unique<Connection>();
        connection_->display = wl_display_connect(nullptr);
        if (!connection_->display) throw KWinFakeInputError("no Wayland display to connect to (WAYLAND_DISPLAY)");
        connection_->registry = wl_display_get_registry(connection_->display);
        wl_registry_add_listener(connection_->registry, &listener, connection_.get());
        wl_display_roundtrip(connection_->display);
    }
    if (!connection_->input) throw KWinFakeInputError("KWin does not offer org_kde_kwin_fake_input to this program");
    org_kde_kwin_fake_input_authenticate(connection_->input, "Nuvlo tests", "presses keys and moves the pointer as a user");
    flush();
}

KWinFakeInput::~KWinFakeInput() = default;

void KWinFakeInput::flush() {
    if (wl_display_roundtrip(connection_->display) < 0) throw KWinFakeInputError("the connection to KWin broke");
}

void KWinFakeInput::chord(std::initializer_list<std::uint32_t> keys) {
    for (std::uint32_t key : keys) {
        org_kde_kwin_fake_input_keyboard_key(connection_->input, key, kPressed);
        flush();
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
        org_kde_kwin_fake_input_keyboard_key(connection_->input, *it, kReleased);
        flush();
    }
}

void KWinFakeInput::moveTo(QPoint point) {
    org_kde_kwin_fake_input_pointer_motion_absolute(connection_->input, wl_fixed_from_int(point.x()), wl_fixed_from_int(point.y()));
    flush();
}

void KWinFakeInput::drag(QPoint from, QPoint to, int steps) {
    moveTo(from);
    org_kde_kwin_fake_input_button(connection_->input, kLeftButton, kPressed);
    flush();
    for (int step = 1; step <= steps; ++step) {
        moveTo(from + (to - from) * step / steps);
        QThread::msleep(20);
    }
    org_kde_kwin_fake_input_button(connection_->input, kLeftButton, kReleased);
    flush();
}

}  // namespace nuvlo::testing
