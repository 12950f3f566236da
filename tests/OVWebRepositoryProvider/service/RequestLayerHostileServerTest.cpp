#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/URLSession.h"
#include "support/CompressedZeros.h"
#include "support/HostileTLSServer.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using namespace orvane::web;
using nuvlo::testing::HostileTLSServer;
using nuvlo::testing::runTask;

constexpr std::size_t kLimit = 64 * 1024;

HTTPResponse get(const HostileTLSServer& server, URLRequest request = {}) {
    URLSession session(defaultTLSConfiguration());
    request.method = "GET";
    request.url = server.url("/api/v1/thing");
    return runTask(session.send(std::move(request)));
}

URLRequest limited(std::size_t limit = kLimit) {
    URLRequest request;
    request.maxResponseBytes = limit;
    return request;
}

QByteArray head(const QByteArray& fields) { return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + fields + "\r\n"; }

// Writes `size` bytes of body in pieces, never holding more than one piece.
void stream(QSslSocket& socket, std::size_t size) {
    const QByteArray piece(16 * 1024, 'x');
    while (size > 0) {
        const auto n = std::min<std::size_t>(size, static_cast<std::size_t>(piece.size()));
        socket.write(piece.constData(), static_cast<qint64>(n));
        size -= n;
    }
}

void expectTransportError(const HostileTLSServer& server, URLRequest request, const char* what) {
    try {
        const HTTPResponse response = get(server, std::move(request));
        ADD_FAILURE() << what << ": answered with status " << response.status << " and " << response.body.size()
                      << " body bytes";
    } catch (const RequestTransportError&) {
    }
}

TEST(RequestLayerAgainstHostileServer, BodiesBeyondTheLimitFailWhateverTheirFraming) {
    struct Case {
        const char* name;
        std::function<void(QSslSocket&)> answer;
    };
    const Case cases[] = {
        {"declared length", [](QSslSocket& s) {
             s.write(head("Content-Length: " + QByteArray::number(kLimit + 1) + "\r\n"));
             stream(s, kLimit + 1);
         }},
        {"declared length, body never sent", [](QSslSocket& s) {
             s.write(head("Content-Length: 600000000000\r\n"));
         }},
        {"chunked", [](QSslSocket& s) {
             s.write(head("Transfer-Encoding: chunked\r\n"));
             s.write(QByteArray::number(static_cast<qulonglong>(kLimit + 1), 16) + "\r\n");
             stream(s, kLimit + 1);
             s.write("\r\n0\r\n\r\n");
         }},
        {"until close", [](QSslSocket& s) {
             s.write(head("Connection: close\r\n"));
             stream(s, kLimit + 1);
             s.disconnectFromHost();
         }},
    };
    for (const auto& c : cases) {
        HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) { c.answer(socket); });
        expectTransportError(server, limited(), c.name);
    }
    // Exactly at the limit is still an answer.
    HostileTLSServer server([](QSslSocket& socket, const QByteArray&) {
        socket.write(head("Content-Length: " + QByteArray::number(kLimit) + "\r\n"));
        stream(socket, kLimit);
    });
    EXPECT_EQ(get(server, limited()).body.size(), kLimit);
}

TEST(RequestLayerAgainstHostileServer, AnEndlessBodyEndsAtTheDeadlineThoughBytesKeepComing) {
    QTimer drip;
    HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) {
        socket.write(head("Transfer-Encoding: chunked\r\n"));
        QObject::connect(&drip, &QTimer::timeout, &socket, [&socket] { socket.write("10\r\n0123456789abcdef\r\n"); });
        drip.start(20);
    });
    URLRequest request;
    request.timeout = 10s;
    request.deadline = 700ms;
    QElapsedTimer elapsed;
    elapsed.start();
    expectTransportError(server, request, "endless body");
    EXPECT_LT(elapsed.elapsed(), 5000);
}

TEST(RequestLayerAgainstHostileServer, FailedTransfersAreTransportErrorsNotAnswers) {
    // 64 MiB of zeros in a few dozen kilobytes on the wire.
    const QByteArray bomb = nuvlo::testing::compressedZeros(64 * 1024 * 1024, nuvlo::testing::CompressedFraming::zlib);
    struct Case {
        const char* name;
        std::function<void(QSslSocket&)> answer;
    };
    const Case cases[] = {
        {"body cut short of its length", [](QSslSocket& s) {
             s.write(head("Content-Length: 100\r\n") + QByteArray(40, 'x'));
             s.disconnectFromHost();
         }},
        {"broken gzip", [](QSslSocket& s) {
             const QByteArray garbage = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03this is not deflate data at all";
             s.write(head("Content-Encoding: gzip\r\nContent-Length: " + QByteArray::number(garbage.size()) + "\r\n") +
                     garbage);
         }},
        {"compression bomb", [&bomb](QSslSocket& s) {
             s.write(head("Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(bomb.size()) + "\r\n") +
                     bomb);
         }},
        // Broken chunked framing followed by the connection closing.
        {"chunk size that overflows", [](QSslSocket& s) {
             s.write(head("Transfer-Encoding: chunked\r\n") + "FFFFFFFFFFFFFFFFFFFFFFFF\r\n{\"items\":[]}\r\n");
             s.disconnectFromHost();
         }},
        {"chunk size that is not hexadecimal", [](QSslSocket& s) {
             s.write(head("Transfer-Encoding: chunked\r\n") + "zz\r\n{}\r\n0\r\n\r\n");
             s.disconnectFromHost();
         }},
        {"chunk cut short", [](QSslSocket& s) {
             s.write(head("Transfer-Encoding: chunked\r\n") + "10\r\n{\"items\"");
             s.disconnectFromHost();
         }},
        {"chunks without the last chunk", [](QSslSocket& s) {
             s.write(head("Transfer-Encoding: chunked\r\n") + "2\r\n{}\r\n");
             s.disconnectFromHost();
         }},
        {"close-delimited body cut without close_notify", [](QSslSocket& s) {
             s.write(head("Connection: close\r\n") + R"({"items":[1,2,3)");
             HostileTLSServer::cutWithoutCloseNotify(s);
         }},
    };
    for (const auto& c : cases) {
        HostileTLSServer server([&](QSslSocket& socket, const QByteArray&) { c.answer(socket); });
        // The default limit: the bomb must be stopped by more than a small cap.
        expectTransportError(server, URLRequest{}, c.name);
    }
}

TEST(RequestLayerAgainstHostileServer, HTTPErrorStatusesRemainAnswers) {
    // Qt turns each of these into an error of its own kind (400 into an "invalid operation").
    for (const int status : {400, 401, 403, 404, 405, 407, 409, 410, 418, 422, 500, 501, 502, 503}) {
        HostileTLSServer server([status](QSslSocket& socket, const QByteArray&) {
            socket.write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: 2\r\n\r\n{}");
        });
        const HTTPResponse response = get(server);
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, "{}");
    }
}

TEST(RequestLayerAgainstHostileServer, HeadersAndMethodsWithLineBreaksAreRefusedBeforeAnythingIsSent) {
    HostileTLSServer server([](QSslSocket& socket, const QByteArray&) {
        socket.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
    });
    const std::pair<std::string, std::string> fields[] = {
        {"X-Trace", "a\r\nX-Injected: 1"},
        {"X-Trace", "a\nb"},
        {"X-Trace", "a\rb"},
        {"X-Trace\r\nX-Injected", "1"},
        {"", "1"},
        {"X-Trace", std::string("a\0b", 3)},
    };
    for (const auto& [name, value] : fields) {
        URLRequest request;
        request.headers = {{name, value}};
        EXPECT_THROW(get(server, request), InvalidHeaderError) << name << ": " << value;
    }
    // The method starts the request line: the same rule holds for it.
    for (const std::string method : {"GET\r\nX-Injected: 1\r\nX-Pad:", "GET /other HTTP/1.1\r\n\r\nGET", "GET\n", "G ET", ""}) {
        URLSession session(defaultTLSConfiguration());
        URLRequest request;
        request.method = method;
        request.url = server.url("/api/v1/thing");
        EXPECT_THROW(runTask(session.send(std::move(request))), InvalidHeaderError) << method;
    }
    EXPECT_TRUE(server.requests().empty());
    URLRequest fine;
    fine.headers = {{"X-Trace", "a\tb c"}};
    EXPECT_EQ(get(server, fine).status, 200);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].count("X-Injected"), 0);
}

}  // namespace
