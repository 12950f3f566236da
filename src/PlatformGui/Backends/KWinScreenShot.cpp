#include "PlatformGui/Backends/KWinScreenShot.h"

#include <QCoroFuture>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "PlatformGui/Backends/WaylandPortalRequest.h"

namespace nuvlo::platformgui {

namespace {

struct PipeBytes {
    QByteArray bytes;
    bool complete = false;  // read to its end, not cut by the time limit or the size cap
};

// Everything written to the pipe until the writer closes it. Read beside the call, not after
// it: the writer may fill the pipe before it answers.
PipeBytes readPipe(int fd, std::chrono::milliseconds timeout) {
    // The largest screen buffer taken: 16384 x 16384 at four bytes a pixel.
    constexpr qsizetype kLimit = qsizetype(16384) * 16384 * 4;
    PipeBytes result;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char chunk[1 << 16];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd descriptor{fd, POLLIN, 0};
        const int ready = left > 0 ? poll(&descriptor, 1, int(left)) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        if (n == 0) {
            result.complete = true;
            break;
        }
        if (result.bytes.size() + n > kLimit) break;
        result.bytes.append(chunk, n);
    }
    close(fd);
    return result;
}

// KWin's answer for a program it does not let use the interface, or an interface it lacks.
bool isRefusal(const QString& errorName) {
    return errorName == QLatin1String("org.kde.KWin.ScreenShot2.Error.NoAuthorized") || WaylandPortalRequest::isMissingPortal(errorName);
}

}  // namespace

KWinScreenShot::KWinScreenShot(QDBusConnection bus, QString service) : bus_(std::move(bus)), service_(std::move(service)) {}

QCoro::Task<KWinScreenShot::Outcome> KWinScreenShot::captureScreens(QStringList names) {
    Outcome outcome;
    outcome.offered = true;
    for (const QString& name : names) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) co_return Outcome{true, {}, QStringLiteral("no pipe for KWin's screenshot")};
        QFuture<PipeBytes> reading = QtConcurrent::run(readPipe, ends[0], timeout_);
        QDBusMessage reply;
        {
            // The call holds the only other copy of the pipe's writing end: once it is gone and
            // KWin has written, the reader sees the end.
            QDBusUnixFileDescriptor writer(ends[1]);
            close(ends[1]);
            QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                               QStringLiteral("CaptureScreen"));
            call << name << QVariantMap{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}}
                 << QVariant::fromValue(writer);
            reply = co_await WaylandPortalRequest::call(bus_, call);
        }
        const PipeBytes bytes = co_await reading;
        if (reply.type() == QDBusMessage::ErrorMessage) {
            co_return Outcome{!isRefusal(reply.errorName()), {},
                              QStringLiteral("KWin did not take the screenshot of %1: %2: %3").arg(name, reply.errorName(), reply.errorMessage())};
        }
        const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().value(0));
        const int width = results.value(QStringLiteral("width")).toInt(), height = results.value(QStringLiteral("height")).toInt();
        const int stride = results.value(QStringLiteral("stride")).toInt();
        const auto format = QImage::Format(results.value(QStringLiteral("format")).toInt());
        const QString type = results.value(QStringLiteral("type"), QStringLiteral("raw")).toString();
        if (type != QLatin1String("raw") || width <= 0 || height <= 0 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats ||
            stride < width * 4) {
            co_return Outcome{true, {}, QStringLiteral("KWin's screenshot of %1 is of a kind not read here (%2 %3x%4, format %5)")
                                            .arg(name, type).arg(width).arg(height).arg(int(format))};
        }
        if (!bytes.complete || bytes.bytes.size() < qsizetype(stride) * height) {
            co_return Outcome{true, {}, QStringLiteral("KWin's screenshot of %1 came short: %2 of %3 bytes").arg(name).arg(bytes.bytes.size()).arg(qsizetype(stride) * height)};
        }
        const QImage view(reinterpret_cast<const uchar*>(bytes.bytes.constData()), width, height, stride, format);
        // Converted into an image of its own: `view` reads the pipe's bytes in place.
        QImage image = view.convertToFormat(QImage::Format_RGB32);
        if (image.constBits() == view.constBits()) image = view.copy();
        outcome.images.push_back(std::move(image));
    }
    co_return outcome;
}

}  // namespace nuvlo::platformgui
