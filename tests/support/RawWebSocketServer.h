#pragma once

// A websocket server written by hand for tests that need a misbehaving peer: it answers the
// upgrade request itself and then writes exactly the bytes the test gives it, in one write
// together with the upgrade answer when asked, so frames can follow the answer in the same
// TCP segment or be larger than any sane limit. Plain TCP on 127.0.0.1.

#include <QByteArray>
#include <QCryptographicHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>

namespace nuvlo::testing {

class RawWebSocketServer {
public:
    // Called once the upgrade request has been read: returns what follows the "101" answer in
    // the same write. `socket` stays open for further writes by the test.
    using AfterUpgrade = std::function<QByteArray(QTcpSocket& socket)>;

    explicit RawWebSocketServer(AfterUpgrade afterUpgrade) : afterUpgrade_(std::move(afterUpgrade)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket_ = socket;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readRequest(*socket); });
            }
        });
    }

    QUrl url(const QString& path = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    QTcpSocket* socket() const { return socket_.data(); }
    // Everything the client sent after its upgrade request (masked frames, as they came).
    const QByteArray& received() const { return received_; }

    // The header of one unmasked text frame of `size` bytes; the payload follows separately,
    // so a test can stream a large one.
    static QByteArray textFrameHeader(quint64 size, bool final = true, quint8 opcode = 0x1) {
        QByteArray header;
        header += static_cast<char>((final ? 0x80 : 0x00) | opcode);
        if (size < 126) {
            header += static_cast<char>(size);
        } else if (size <= 0xFFFF) {
            header += static_cast<char>(126);
            header += static_cast<char>(size >> 8);
            header += static_cast<char>(size & 0xFF);
        } else {
            header += static_cast<char>(127);
            for (int shift = 56; shift >= 0; shift -= 8) header += static_cast<char>((size >> shift) & 0xFF);
        }
        return header;
    }

    static QByteArray textFrame(const QByteArray& payload) {
        return textFrameHeader(static_cast<quint64>(payload.size())) + payload;
    }

private:
    void readRequest(QTcpSocket& socket) {
        if (upgraded_) {
            received_ += socket.readAll();
            return;
        }
        request_ += socket.readAll();
        const auto end = request_.indexOf("\r\n\r\n");
        if (end < 0) return;
        received_ = request_.mid(end + 4);
        QByteArray key;
        for (const QByteArray& line : request_.left(end).split('\n')) {
            if (line.toLower().startsWith("sec-websocket-key:")) key = line.mid(18).trimmed();
        }
        const QByteArray accept =
            QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
        upgraded_ = true;
        socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Accept: " + accept + "\r\n\r\n" + afterUpgrade_(socket));
    }

    AfterUpgrade afterUpgrade_;
    QTcpServer server_;
    QPointer<QTcpSocket> socket_;
    QByteArray request_;
    QByteArray received_;
    bool upgraded_ = false;
};

}  // namespace nuvlo::testing
