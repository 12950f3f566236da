#pragma once

// A websocket peer in the test process (plain ws on loopback), a log sink that keeps what it
// sees, and a reader of a whole WebSocketStream.

#include <QByteArray>
#include <QCoroTask>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <boost/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"
#include "NuvloRuntime/Logging.h"
#include "support/CapturingSink.h"
#include "support/RunTask.h"

namespace workspace_socket_test {

using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

class TestWebSocketServer {
public:
    struct Connection {
        QWebSocket* socket = nullptr;
        QUrl requestURL;
        std::vector<std::string> received;  // text frames, in order
        bool disconnected = false;

        // The text frames as JSON objects.
        boost::json::object frame(std::size_t index) const { return boost::json::parse(received.at(index)).as_object(); }
        std::string path(std::size_t index) const { return std::string(frame(index).at("path").as_string()); }
    };

    TestWebSocketServer() : server_("workspace-test", QWebSocketServer::NonSecureMode) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            while (QWebSocket* socket = server_.nextPendingConnection()) {
                auto connection = std::make_unique<Connection>();
                connection->socket = socket;
                connection->requestURL = socket->requestUrl();
                Connection* raw = connection.get();
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [raw](const QString& text) { raw->received.push_back(text.toStdString()); });
                QObject::connect(socket, &QWebSocket::disconnected, socket, [raw] { raw->disconnected = true; });
                connections_.push_back(std::move(connection));
            }
        });
    }

    // ws://127.0.0.1:<port>/ with the query of `like`.
    QUrl url(const QUrl& like = {}) const {
        QUrl local(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort()));
        local.setQuery(like.query(QUrl::FullyEncoded), QUrl::StrictMode);
        return local;
    }

    std::size_t connectionCount() const { return connections_.size(); }
    Connection& connection(std::size_t index) { return *connections_.at(index); }
    Connection& last() { return *connections_.back(); }

    bool waitForConnections(std::size_t count) {
        return waitUntil([&] { return connections_.size() >= count; });
    }
    bool waitForFrames(std::size_t count, std::size_t connectionIndex = 0) {
        return waitUntil([&] {
            return connections_.size() > connectionIndex && connections_[connectionIndex]->received.size() >= count;
        });
    }

private:
    // Declared first, so it outlives the server, whose sockets report their end as they go.
    std::vector<std::unique_ptr<Connection>> connections_;
    QWebSocketServer server_;
};

// An HTTP peer that answers every websocket upgrade request with one status of its own instead
// of switching protocols (as a service refusing the link's token answers 401), then closes.
class RefusingUpgradeServer {
public:
    explicit RefusingUpgradeServer(int status, QByteArray reason) : status_(status), reason_(std::move(reason)) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++requests_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write("HTTP/1.1 " + QByteArray::number(status_) + " " + reason_ +
                                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }
    // How many connections asked for an upgrade.
    int requests() const { return requests_; }

private:
    int status_;
    QByteArray reason_;
    QTcpServer server_;
    int requests_ = 0;
};

// Collects every log line of every component while it lives.
class LogCapture {
public:
    using Record = nuvlo::testing::CapturingSink::Record;

    LogCapture() : sink_(std::make_shared<nuvlo::testing::CapturingSink>()) { nuvlo::runtime::addLogSink(sink_); }
    ~LogCapture() { nuvlo::runtime::removeLogSink(sink_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Record> records(std::string_view logger) const {
        std::vector<Record> selected;
        for (auto& record : sink_->records()) {
            if (record.logger == logger) selected.push_back(record);
        }
        return selected;
    }
    bool contains(std::string_view logger, spdlog::level::level_enum level, std::string_view text) const {
        for (const auto& record : records(logger)) {
            if (record.level == level && record.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

private:
    std::shared_ptr<nuvlo::testing::CapturingSink> sink_;
};

// Reads a stream to its end.
struct StreamReader {
    std::vector<nuvlo::store::WebSocketFrame> frames;
    std::optional<std::string> error;
    std::optional<int> handshakeStatus;  // of the error
    bool ended = false;
};

inline QCoro::Task<void> readAll(std::shared_ptr<nuvlo::store::WebSocketStream> stream, StreamReader& reader) {
    stream->start();
    try {
        while (true) {
            auto next = stream->next();
            auto frame = co_await next;
            if (!frame) break;
            reader.frames.push_back(std::move(*frame));
        }
    } catch (const nuvlo::store::WebSocketReceiveError& error) {
        reader.error = error.what();
        reader.handshakeStatus = error.handshakeStatus();
    }
    reader.ended = true;
}

}  // namespace workspace_socket_test
