#include "Platform/LocalSocket/InstanceClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <optional>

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

std::int64_t remainingMilliseconds(const QDeadlineTimer& deadline) {
    return std::max<qint64>(deadline.remainingTime(), 1);
}

// Sends the frame on a connected socket and reads the answer: whether the message was taken, or
// nothing when the instance closed the connection before answering. It does that to make room
// for others when many starts connect at once, so such a start connects again.
std::optional<bool> exchange(QLocalSocket& socket, const std::string& frame, const QDeadlineTimer& deadline) {
    socket.write(frame.data(), static_cast<qint64>(frame.size()));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(static_cast<int>(remainingMilliseconds(deadline)))) {
            if (socket.state() != QLocalSocket::ConnectedState) return std::nullopt;
            throw SingleInstanceError(Kind::refused, "The running instance did not take the message.");
        }
    }

    InstanceFrameReader reader(1024);
    bool answered = false;  // any byte of the answer came
    while (reader.state() == InstanceFrameReader::State::incomplete) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(remainingMilliseconds(deadline)))) {
            if (socket.bytesAvailable() > 0) continue;  // came with the close
            if (!answered && socket.state() != QLocalSocket::ConnectedState) return std::nullopt;
            throw SingleInstanceError(Kind::refused, "The running instance did not answer.");
        }
        const QByteArray bytes = socket.readAll();
        answered = answered || !bytes.isEmpty();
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
    return accepted;
}

}  // namespace

void forwardToRunningInstance(const QString& socketPath, const InstanceMessage& message, uid_t owner,
                              std::chrono::milliseconds timeout) {
    const std::string frame = encodeInstanceFrame(message);
    const QDeadlineTimer deadline(timeout);
    // Waits between attempts: short, as the instance makes room within moments.
    constexpr std::chrono::milliseconds kFirstWait{20};
    constexpr std::chrono::milliseconds kLongestWait{500};
    std::chrono::milliseconds wait = kFirstWait;
    for (;;) {
        QLocalSocket socket;
        connectWithin(socket, socketPath, owner, deadline);

        // The file's owner was checked before connecting; the listening process is what counts.
        const auto peer = peerUserID(socket.socketDescriptor());
        if (!peer || *peer != owner) {
            socket.abort();
            throw SingleInstanceError(Kind::untrustedSocket, "The process listening at " + socketPath.toStdString() +
                                                                 " belongs to another user.");
        }

        if (const auto accepted = exchange(socket, frame, deadline)) {
            if (!*accepted) throw SingleInstanceError(Kind::refused, "The running instance refused the message.");
            return;
        }
        if (deadline.hasExpired()) throw SingleInstanceError(Kind::refused, "The running instance did not answer.");
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(wait.count(), remainingMilliseconds(deadline))));
        wait = std::min(wait * 2, kLongestWait);
    }
}

}  // namespace nuvlo::platform
