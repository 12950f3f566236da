#include "FakeKWinScreenShot.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

namespace nuvlo::platformgui::testing {

namespace {
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
}

FakeKWinScreenShot::FakeKWinScreenShot() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-kwin"))) {
    registered_ = bus_.registerVirtualObject(kPath, this) && bus_.registerService(QString::fromLatin1(kService));
}

FakeKWinScreenShot::~FakeKWinScreenShot() {
    bus_.unregisterService(QString::fromLatin1(kService));
    bus_.unregisterObject(kPath);
    for (std::thread& writer : writers_) writer.join();
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-kwin"));
}

QString FakeKWinScreenShot::introspect(const QString&) const { return {}; }

bool FakeKWinScreenShot::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.interface() != QLatin1String("org.kde.KWin.ScreenShot2") || message.member() != QLatin1String("CaptureScreen")) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), QStringLiteral("not faked")));
        return true;
    }
    const QList<QVariant> arguments = message.arguments();
    const QString screen = arguments.value(0).toString();
    {
        QMutexLocker lock(&mutex_);
        calls_.push_back({screen, qdbus_cast<QVariantMap>(arguments.value(1))});
    }
    if (refuse) {
        connection.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
                                                 QStringLiteral("The process is not authorized to take a screenshot")));
        return true;
    }
    if (!screens.contains(screen)) {
        connection.send(message.createErrorReply(QStringLiteral("org.kde.KWin.ScreenShot2.Error.InvalidScreen"), QStringLiteral("Invalid screen requested")));
        return true;
    }
    // KWin hands over its own format (premultiplied ARGB): the reader converts.
    const QImage image = screens.value(screen).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int fd = dup(arguments.value(2).value<QDBusUnixFileDescriptor>().fileDescriptor());
    connection.send(message.createReply(QVariantMap{{QStringLiteral("type"), QStringLiteral("raw")},
                                                    {QStringLiteral("width"), uint(image.width())},
                                                    {QStringLiteral("height"), uint(image.height())},
                                                    {QStringLiteral("stride"), uint(image.bytesPerLine())},
                                                    {QStringLiteral("format"), uint(image.format())},
                                                    {QStringLiteral("scale"), 1.0}}));
    const bool cut = writeShort;
    writers_.emplace_back([fd, image, cut] {
        const qsizetype size = image.sizeInBytes() - (cut ? image.bytesPerLine() : 0);
        const char* bytes = reinterpret_cast<const char*>(image.constBits());
        for (qsizetype written = 0; written < size;) {
            const ssize_t n = write(fd, bytes + written, size_t(size - written));
            if (n <= 0) break;
            written += n;
        }
        close(fd);
    });
    return true;
}

}  // namespace nuvlo::platformgui::testing
