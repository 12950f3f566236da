#include "e2e/Desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include "support/RunTask.h"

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
    return mainScreen()->grabWindow(window.toULongLong()).toImage().convertToFormat(QImage::Format_RGB32);
}

QString saveScreenshot(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/e2e");
    QDir().mkpath(folder);
    const QString path = folder + "/" + name + ".png";
    if (!image.save(path)) throw DesktopError("could not write " + path.toStdString());
    return path;
}

}  // namespace nuvlo::e2e::desktop
