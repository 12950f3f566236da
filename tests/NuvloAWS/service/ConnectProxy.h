/*
 * Each accepted client goes through two stages on the Qt event loop: its request head is gathered
 * until the blank line, then the connection becomes a pipe to `forwardPort_`. The host a client
 * names is only recorded, so a test can check what was asked for while the traffic stays on the
 * loopback. When either side disconnects, the other is closed too.
 */
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace nuvlo::aws::testing {

// A minimal HTTP CONNECT proxy on a loopback port: it records each CONNECT line and tunnels every
// request to one loopback port (the local service), copying bytes both ways.
class ConnectProxy : public QObject {
public:
    explicit ConnectProxy(quint16 forwardPort) : forwardPort_(forwardPort) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (auto* client = server_.nextPendingConnection()) accept(client);
        });
    }
    quint16 port() const { return server_.serverPort(); }
    const QStringList& connectLines() const { return connectLines_; }

private:
    void accept(QTcpSocket* client) {
        auto* head = new QByteArray;
        connect(client, &QTcpSocket::disconnected, client, [client, head] {
            delete head;
            client->deleteLater();
        });
        connect(client, &QTcpSocket::readyRead, this, [this, client, head] {
            // This handler stays connected after the tunnel is set up, so it must leave later
            // bytes unread for the tunnel's own handler.
            if (head->isNull() && client->property("tunnel").isValid()) return;
            head->append(client->readAll());
            const auto end = head->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray requestLine = head->left(head->indexOf("\r\n"));
            connectLines_ << QString::fromLatin1(requestLine);
            // "CONNECT example.com:443 HTTP/1.1" gives the target parts "example.com" and "443"; a
            // target without exactly one colon is answered with 405.
            const auto parts = requestLine.split(' ');
            const auto target = parts.value(1).split(':');
            if (parts.value(0) != "CONNECT" || target.size() != 2) {
                client->write("HTTP/1.1 405 Method Not Allowed\r\n\r\n");
                client->disconnectFromHost();
                return;
            }
            // Bytes sent right behind the head, without waiting for the 200, already belong to the
            // tunnel and are kept for the upstream.
            const QByteArray early = head->mid(end + 4);
            *head = QByteArray();
            client->setProperty("tunnel", true);
            auto* upstream = new QTcpSocket(client);
            connect(upstream, &QTcpSocket::connected, client, [client, upstream, early] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                if (!early.isEmpty()) upstream->write(early);
                connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
                // Whatever arrived while the upstream was still connecting is waiting in the
                // client's buffer, and its readyRead has already passed.
                if (client->bytesAvailable()) upstream->write(client->readAll());
            });
            connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
            connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            connect(client, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
            upstream->connectToHost(QHostAddress::LocalHost, forwardPort_);
        });
    }

    quint16 forwardPort_;
    QTcpServer server_;
    QStringList connectLines_;
};

}  // namespace nuvlo::aws::testing
