#include "Nuvlo_Capture/gnome/GnomeShell.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <linux/input-event-codes.h>

namespace nuvlo::testing {

namespace {

const QString kShell = QStringLiteral("org.gnome.Shell");
const QString kMutterRemote = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kPermissionStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

QDBusMessage call(const QDBusConnection& bus, QDBusMessage message) {
    QDBusMessage reply = bus.call(message, QDBus::Block, 20000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw GnomeShellError((message.interface() + "." + message.member() + ": " + reply.errorName() + " " + reply.errorMessage()).toStdString());
    }
    return reply;
}

QDBusMessage method(const QString& service, const QString& path, const QString& interface, const QString& name) {
    return QDBusMessage::createMethodCall(service, path, interface, name);
}

}  // namespace

GnomeShell::GnomeShell() : screenshots_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("gnome-shell-screenshots"))) {
    if (!screenshots_.isConnected()) throw GnomeShellError("no session bus: the tests need the GNOME session (start_gnome)");
    // The shell lets only its own helpers take pictures of the screen.
    if (!screenshots_.registerService(QStringLiteral("org.gnome.Screenshot"))) {
        throw GnomeShellError("the name of GNOME's screenshot tool is taken: " + screenshots_.lastError().message().toStdString());
    }
}

GnomeShell::~GnomeShell() {
    if (!inputSession_.isEmpty()) {
        QDBusConnection::sessionBus().call(method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "Stop"), QDBus::Block, 5000);
    }
    screenshots_.unregisterService(QStringLiteral("org.gnome.Screenshot"));
    QDBusConnection::disconnectFromBus(QStringLiteral("gnome-shell-screenshots"));
}

QImage GnomeShell::screenshot() {
    QTemporaryDir folder;
    const QString file = folder.filePath("screen.png");
    QDBusMessage message = method(kShell, "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "Screenshot");
    message << false << false << file;
    const QDBusMessage reply = call(screenshots_, message);
    if (!reply.arguments().value(0).toBool()) throw GnomeShellError("the shell took no screenshot");
    QImage image(reply.arguments().value(1).toString());
    if (image.isNull()) throw GnomeShellError("the shell's screenshot cannot be read");
    return image.convertToFormat(QImage::Format_RGB32);
}

void GnomeShell::hideOverview() {
    // The shell opens the overview a moment after it starts: asked until it stays closed.
    for (int attempt = 0; attempt < 20; ++attempt) {
        QDBusMessage hide = method(kShell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Set");
        hide << kShell << QStringLiteral("OverviewActive") << QVariant::fromValue(QDBusVariant(false));
        call(QDBusConnection::sessionBus(), hide);
        QThread::msleep(300);
        QDBusMessage ask = method(kShell, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get");
        ask << kShell << QStringLiteral("OverviewActive");
        const QDBusMessage answer = call(QDBusConnection::sessionBus(), ask);
        if (!answer.arguments().value(0).value<QDBusVariant>().variant().toBool() && attempt > 0) return;
    }
    throw GnomeShellError("the shell's overview does not close");
}

void GnomeShell::setScreenshotPermission(const QString& answer) {
    QDBusMessage message = method(kPermissionStore, "/org/freedesktop/impl/portal/PermissionStore", kPermissionStore, "SetPermission");
    message << QStringLiteral("screenshot") << true << QStringLiteral("screenshot") << QString() << QStringList{answer};
    call(QDBusConnection::sessionBus(), message);
}

void GnomeShell::clearScreenshotPermission() {
    QDBusMessage message = method(kPermissionStore, "/org/freedesktop/impl/portal/PermissionStore", kPermissionStore, "DeletePermission");
    message << QStringLiteral("screenshot") << QStringLiteral("screenshot") << QString();
    // None to clear is no failure: a fresh session has none.
    QDBusConnection::sessionBus().call(message, QDBus::Block, 20000);
}

void GnomeShell::startInput() {
    if (!inputSession_.isEmpty()) return;
    const QDBusMessage created = call(QDBusConnection::sessionBus(), method(kMutterRemote, "/org/gnome/Mutter/RemoteDesktop", kMutterRemote, "CreateSession"));
    inputSession_ = created.arguments().value(0).value<QDBusObjectPath>().path();
    call(QDBusConnection::sessionBus(), method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "Start"));
    // Into the top-left corner, where the pointer stops whatever its speed; moves count from there.
    QDBusMessage corner = method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "NotifyPointerMotionRelative");
    corner << -10000.0 << -10000.0;
    call(QDBusConnection::sessionBus(), corner);
    pointer_ = QPoint(0, 0);
}

void GnomeShell::movePointerTo(QPoint point) {
    startInput();
    // In small steps, as a hand moves it, so the program sees a drag.
    const QPoint distance = point - pointer_;
    const int steps = std::max(1, std::max(std::abs(distance.x()), std::abs(distance.y())) / 40);
    QPoint reached = pointer_;
    for (int step = 1; step <= steps; ++step) {
        const QPoint next = pointer_ + distance * step / steps;
        QDBusMessage move = method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "NotifyPointerMotionRelative");
        move << double(next.x() - reached.x()) << double(next.y() - reached.y());
        call(QDBusConnection::sessionBus(), move);
        reached = next;
    }
    pointer_ = point;
}

void GnomeShell::pressButton(bool pressed) {
    startInput();
    QDBusMessage button = method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "NotifyPointerButton");
    button << int(BTN_LEFT) << pressed;
    call(QDBusConnection::sessionBus(), button);
}

void GnomeShell::pressChord(const std::vector<int>& keys) {
    startInput();
    auto key = [&](int code, bool pressed) {
        QDBusMessage message = method(kMutterRemote, inputSession_, kMutterRemote + ".Session", "NotifyKeyboardKeycode");
        message << uint(code) << pressed;
        call(QDBusConnection::sessionBus(), message);
    };
    for (const int code : keys) key(code, true);
    for (auto code = keys.rbegin(); code != keys.rend(); ++code) key(*code, false);
}

}  // namespace nuvlo::testing
