#pragma once

// An HTTPS server on 127.0.0.1 for tests that need a misbehaving peer. It presents the local
// service's test certificate (the files beside NUVLO_EXTRA_CA_FILE, which the client trusts),
// reads each request head and hands the socket to the test's handler, which writes whatever
// answer the test needs: short, endless, slow, compressed wrongly, cut without close_notify.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nuvlo::testing {

class HostileTLSServer {
public:
    // Called once per request, after its head (and nothing else) has been read.
    using Handler = std::function<void(QSslSocket& socket, const QByteArray& requestHead)>;

    explicit HostileTLSServer(Handler handler) : handler_(std::move(handler)) {
        const char* ca = std::getenv("NUVLO_EXTRA_CA_FILE");
        if (ca == nullptr || *ca == '\0') {
            throw std::runtime_error("NUVLO_EXTRA_CA_FILE is not set: start the local service first");
        }
        const QString folder = QFileInfo(QString::fromLocal8Bit(ca)).absolutePath();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        const auto chain = QSslCertificate::fromPath(folder + "/server.pem");
        QFile keyFile(folder + "/server-key.pem");
        if (chain.isEmpty() || !keyFile.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("the local service's certificate files are missing in " + folder.toStdString());
        }
        tls.setLocalCertificateChain(chain);
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server does not ask for a client certificate
        server_.setSslConfiguration(tls);
        if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on 127.0.0.1");
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, &server_, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) accept(socket);
        });
    }

    std::string url(const std::string& path = "/") const {
        return "https://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    // The heads of every request that reached the server.
    const std::vector<QByteArray>& requests() const { return requests_; }

    // Ends the connection the way a truncating attacker does: the TCP connection closes with
    // no TLS close_notify.
    static void cutWithoutCloseNotify(QSslSocket& socket) {
        socket.flush();
        socket.abort();
    }

private:
    void accept(QSslSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray head = buffer->left(end);
            buffer->remove(0, end + 4);
            requests_.push_back(head);
            handler_(*socket, head);
        });
        QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    }

    Handler handler_;
    QSslServer server_;
    std::vector<QByteArray> requests_;
};

}  // namespace nuvlo::testing
