#include "Platform/LocalSocket/InstanceClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include "NuvloCore/Coding/DecodingError.h"
#include "Platform/LocalSocket/RuntimeDirectory.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace nuvlo::platform {

namespace {

using Kind = SingleInstanceError::Kind;

// Waits for the listening instance: the socket appears only once the instance that holds the
// lock has started listening.
void connectWithin(QLocalSocket& socket, const QString& socketPath, uid_t owner, const QDeadlineTimer& deadline) {
    constexpr int kRetryMilliseconds = 20;
    for (;;) {
        if (ownSocketExists(socketPath, owner)) {
            socket.connectToServer(socketPath);
            if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) return;
            socket.abort();
        }
        if (deadline.hasExpired()) {
            throw SingleInstanceError(Kind::connectFailed,
                                      "The running instance cannot be reached at " + socketPath.toStdString() + ".");
        }
        QThread::msleep(kRetryMilliseconds);
    }
}

}  // namespace

void forwardToRunningInstance(const QString& socketPath, const InstanceMessage& message, uid_t owner,
                              std::chrono::milliseconds timeout) {
    const std::string frame = encodeInstanceFrame(message);
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    connectWithin(socket, socketPath, owner, deadline);

    // The file's owner was checked before connecting; the listening process is what counts.
    const auto peer = peerUserID(socket.socketDescriptor());
    if (!peer || *peer != owner) {
        socket.abort();
        throw SingleInstanceError(Kind::untrustedSocket, "The process listening at " + socketPath.toStdString() +
                                                             " belongs to another user.");
    }

    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            throw SingleInstanceError(Kind::refused, "The running instance did not take the message.");
        }
    }

    InstanceFrameReader reader(1024);
    while (reader.state() == InstanceFrameReader::State::incomplete) {
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) {
            throw SingleInstanceError(Kind::refused, "The running instance did not answer.");
        }
        const QByteArray bytes = socket.readAll();
        reader.append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    bool accepted = false;
    if (reader.state() == InstanceFrameReader::State::complete) {
        try {
            accepted = decodeInstanceReply(reader.payload()).accepted;
        } catch (const core::coding::DecodingError&) {
            accepted = false;
        }
    }
    socket.disconnectFromServer();
    if (!accepted) throw SingleInstanceError(Kind::refused, "The running instance refused the message.");
}

}  // namespace nuvlo::platform
