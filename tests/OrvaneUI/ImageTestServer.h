#pragma once

// A plain-HTTP server inside the test process, for tests that show remote images without the
// local service (their loader allows plain http) or check that a loader never reaches it:
// GET /<name> answers with the bytes registered under that name, or 404.

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace orvane::ui::testing {

class ImageTestServer : public QObject {
public:
    ImageTestServer() {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the image test server cannot listen");
    }

    void add(const QString& name, QByteArray bytes) { images_[name] = std::move(bytes); }
    // Requests for `name` get no answer (a load that is still running).
    void hold(const QString& name) { held_.insert(name); }
    QUrl url(const QString& name) const {
        return QUrl(QString("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name));
    }
    int requests() const noexcept { return requests_; }

private:
    void answer(QTcpSocket* socket) {
        buffers_[socket] += socket->readAll();
        const QByteArray& request = buffers_[socket];
        if (!request.contains("\r\n\r\n")) return;
        ++requests_;
        const QByteArray path = request.split(' ').value(1).mid(1);
        buffers_.remove(socket);
        if (held_.contains(QString::fromUtf8(path))) return;
        const auto found = images_.find(QString::fromUtf8(path));
        QByteArray response;
        if (found == images_.end()) {
            response = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        } else {
            response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                       QByteArray::number(found->size()) + "\r\nConnection: close\r\n\r\n" + *found;
        }
        socket->write(response);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QString, QByteArray> images_;
    QSet<QString> held_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    int requests_ = 0;
};

}  // namespace orvane::ui::testing
