#include "e2e/Desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include "support/RunTask.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace nuvlo::e2e::desktop {

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw DesktopError("xdotool " + arguments.join(' ').toStdString() + " failed: " + process.readAllStandardError().toStdString());
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void key(const QString& keys) { xdotool({QStringLiteral("key"), keys}); }

void drag(int screen, QPoint from, QPoint to) {
    const QString onScreen = QString::number(screen);
    auto move = [&](QPoint point) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--screen"), onScreen, QString::number(point.x()), QString::number(point.y())});
    };
    move(from);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    constexpr int kSteps = 6;
    for (int step = 1; step <= kSteps; ++step) move(from + (to - from) * step / kSteps);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QStringList windows(const QString& pattern) {
    // xdotool exits with 1 when it finds nothing: that is an empty answer, not a failure.
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
    if (!process.waitForFinished(20000)) throw DesktopError("xdotool search did not finish");
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList waitForWindows(const QString& pattern, qsizetype count, std::chrono::milliseconds timeout) {
    QStringList found;
    nuvlo::testing::waitUntil(
        [&] {
            found = windows(pattern);
            return found.size() >= count;
        },
        timeout);
    return found;
}

QString windowTitle(const QString& window) { return xdotool({QStringLiteral("getwindowname"), window}); }

void focus(const QString& window) { xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}); }

namespace {

QScreen* screenSized(QSize size) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->geometry().size() == size) return screen;
    }
    throw DesktopError("no monitor of " + std::to_string(size.width()) + "x" + std::to_string(size.height()) +
                       " (the e2e display has a 1920x1080 and a 1280x1024 screen)");
}

}  // namespace

QScreen* mainScreen() { return screenSized({1920, 1080}); }
QScreen* secondScreen() { return screenSized({1280, 1024}); }

QImage grabScreen(QScreen* screen) { return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32); }

QImage grabArea(QScreen* screen, const QRect& area) {
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage grabWindow(const QString& window) {
    return QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32);
}

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void maximize(const QString& window, bool maximized) {
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) throw DesktopError("no connection to the display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window.toUInt();
    event.type = atom(connection.get(), "_NET_WM_STATE");
    event.data.data32[0] = maximized ? 1 : 0;  // add, remove
    event.data.data32[1] = atom(connection.get(), "_NET_WM_STATE_MAXIMIZED_VERT");
    event.data.data32[2] = atom(connection.get(), "_NET_WM_STATE_MAXIMIZED_HORZ");
    event.data.data32[3] = 2;  // asked by the user
    xcb_send_event(connection.get(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // A round trip: the request is handled before the connection closes.
    std::free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
}

QImage grabDisplay(const QString& display) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(display.toLocal8Bit().constData(), &screenNumber),
                                                                           &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) throw DesktopError("no connection to the display " + display.toStdString());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
    const xcb_get_image_cookie_t cookie = xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                        screen->width_in_pixels, screen->height_in_pixels, ~0U);
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    // A 24-bit screen: four bytes a pixel, the fourth unused.
    if (!reply || reply->depth != 24 || xcb_get_image_data_length(reply.get()) != width * height * 4) {
        throw DesktopError("could not read the screen of " + display.toStdString());
    }
    return QImage(xcb_get_image_data(reply.get()), width, height, width * 4, QImage::Format_RGB32).copy();
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/e2e");
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    if (!image.save(path)) throw DesktopError("could not write " + path.toStdString());
    return path;
}

}  // namespace nuvlo::e2e::desktop
