// Peak memory of the network clients against peers that send far more than they should, next to
// the largest answer each client accepts:
//
//   body-at-cap      an HTTP answer of exactly the request layer's default body limit (accepted)
//   body-512MiB      a chunked HTTP answer streaming 512 MiB (refused at the limit)
//   frame-at-limit   one websocket message of exactly the default message limit (accepted)
//   frame-256MiB     one websocket frame announcing 256 MiB, its bytes streamed (refused)
//
// Each case runs in a process of its own (the program starts itself with the case's name), so
// that memory one case leaves to the allocator does not hide the next one's growth; the growth is
// the peak resident size (VmHWM) less the resident size just before the request. The peers are
// plain TCP on 127.0.0.1, written here, streaming their bytes as the client reads them; TLS
// would add a fixed record buffer, nothing that grows with the body.
//
//   bench_HostilePeerMemory            all cases, then the ratios (refused / accepted growth)
//   bench_HostilePeerMemory <case>     one case: "<growth KiB> <milliseconds> <outcome>"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "Platform/Network/WebSocketLimits.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/SocketIO/Engine.h"
#include "support/RawWebSocketServer.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;

constexpr qint64 kPiece = 64 * 1024;
constexpr qint64 kMiB = 1024 * 1024;

long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Makes VmHWM start again from the present resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Writes `total` bytes produced by `piece` as the peer reads them, never more than a few pieces
// ahead, until all is written or the peer goes.
void streamBody(QTcpSocket& socket, qint64 total, std::function<QByteArray(qint64 size)> piece) {
    auto left = std::make_shared<qint64>(total);
    auto refill = [&socket, left, piece] {
        while (*left > 0 && socket.bytesToWrite() < 4 * kPiece) {
            const qint64 size = std::min(*left, kPiece);
            socket.write(piece(size));
            *left -= size;
        }
    };
    QObject::connect(&socket, &QTcpSocket::bytesWritten, &socket, refill);
    refill();
}

// An HTTP server answering every request with `head`, then `bodySize` bytes made by `piece`.
class StreamingHTTPServer {
public:
    StreamingHTTPServer(QByteArray head, qint64 bodySize, std::function<QByteArray(qint64)> piece) {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this, head, bodySize, piece] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, request, head, bodySize, piece] {
                    if (request->contains("\r\n\r\n")) return;
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n")) return;
                    socket->write(head);
                    streamBody(*socket, bodySize, piece);
                });
            }
        });
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/data"; }

private:
    QTcpServer server_;
};

struct Outcome {
    std::string text;
};

Outcome fetch(const StreamingHTTPServer& server) {
    orvane::web::URLSession session(orvane::web::defaultTLSConfiguration());
    orvane::web::URLRequest request;
    request.method = "GET";
    request.url = server.url();
    try {
        const auto response = nuvlo::testing::runTask(session.send(std::move(request)), 120s);
        return {"accepted " + std::to_string(response.body.size()) + " bytes"};
    } catch (const orvane::web::RequestTransportError& error) {
        return {std::string("refused: ") + error.what()};
    }
}

Outcome bodyAtCap() {
    const qint64 size = orvane::web::URLRequest::kDefaultMaxResponseBytes;
    StreamingHTTPServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                   QByteArray::number(size) + "\r\n\r\n",
                               size, [](qint64 n) { return QByteArray(n, 'x'); });
    return fetch(server);
}

Outcome body512MiB() {
    // One chunk per piece; the client never learns the whole size in advance.
    StreamingHTTPServer server("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
                               512 * kMiB, [](qint64 n) {
                                   return QByteArray::number(n, 16) + "\r\n" + QByteArray(n, 'x') + "\r\n";
                               });
    return fetch(server);
}

QByteArray openPacket() {
    return R"(0{"sid":"s1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":)" +
           QByteArray::number(nuvlo::platform::kDefaultWebSocketMessageLimit) + "}";
}

// An Engine.IO session receiving one message of `size` bytes (the "4" of a message packet and
// its data), streamed after the frame's header.
Outcome frame(qint64 size) {
    using nuvlo::testing::RawWebSocketServer;
    RawWebSocketServer server([size](QTcpSocket& socket) {
        // The payload follows once the upgrade answer and the frame's start are written.
        QMetaObject::invokeMethod(
            &socket, [&socket, size] { streamBody(socket, size - 1, [](qint64 n) { return QByteArray(n, 'm'); }); },
            Qt::QueuedConnection);
        return RawWebSocketServer::textFrame(openPacket()) +
               RawWebSocketServer::textFrameHeader(static_cast<quint64>(size)) + "4";
    });
    std::optional<std::string> ended;
    std::size_t received = 0;
    nuvlo::platform::socketio::Engine::Callbacks callbacks;
    callbacks.message = [&](std::string data) {
        received = data.size() + 1;
        ended = "accepted " + std::to_string(received) + " bytes";
    };
    callbacks.closed = [&](std::string reason, std::string error) {
        if (!ended) ended = "refused: " + reason + " (" + error + ")";
    };
    nuvlo::platform::socketio::Engine engine(nuvlo::platform::systemClock(), nullptr, std::move(callbacks));
    engine.open(server.url(QStringLiteral("/socket.io/?EIO=4&transport=websocket")), QSslConfiguration(), 10s);
    if (!nuvlo::testing::waitUntil([&] { return ended.has_value(); }, 120s)) return {"no end within 120 s"};
    return {*ended};
}

const std::map<std::string, std::function<Outcome()>>& cases() {
    static const std::map<std::string, std::function<Outcome()>> table{
        {"body-at-cap", bodyAtCap},
        {"body-512MiB", body512MiB},
        {"frame-at-limit", [] { return frame(nuvlo::platform::kDefaultWebSocketMessageLimit); }},
        {"frame-256MiB", [] { return frame(256 * kMiB); }},
    };
    return table;
}

int runOne(const std::string& name) {
    const auto found = cases().find(name);
    if (found == cases().end()) {
        std::fprintf(stderr, "no case %s\n", name.c_str());
        return 2;
    }
    resetPeak();
    const long before = statusKiB("VmRSS");
    QElapsedTimer elapsed;
    elapsed.start();
    const Outcome outcome = found->second();
    std::printf("%ld %lld %s\n", statusKiB("VmHWM") - before, static_cast<long long>(elapsed.elapsed()),
                outcome.text.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc > 1) return runOne(argv[1]);

    std::map<std::string, double> growthMiB;
    for (const auto& [name, run] : cases()) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QString::fromStdString(name)});
        if (!child.waitForFinished(300'000) || child.exitCode() != 0) {
            std::printf("%-15s failed: %s\n", name.c_str(), child.readAllStandardError().constData());
            return 1;
        }
        const QByteArray line = child.readAllStandardOutput().trimmed();
        const QList<QByteArray> fields = line.split(' ');
        growthMiB[name] = fields.value(0).toDouble() / 1024.0;
        std::printf("%-15s peak growth %7.1f MiB in %6s ms: %s\n", name.c_str(), growthMiB[name],
                    fields.value(1).constData(), line.mid(fields.value(0).size() + fields.value(1).size() + 2).constData());
    }
    std::printf("512 MiB body refused / body at the limit accepted (peak growth): %.2f\n",
                growthMiB["body-512MiB"] / std::max(growthMiB["body-at-cap"], 0.1));
    std::printf("256 MiB frame refused / message at the limit accepted (peak growth): %.2f\n",
                growthMiB["frame-256MiB"] / std::max(growthMiB["frame-at-limit"], 0.1));
    return 0;
}
