// Acknowledged event round trips on loopback against the local service's agent namespace: our
// Socket.IO client against npm socket.io-client, in interleaved rounds; prints each side's rate
// and their ratio (ours / reference). Needs the local service running and NUVLO_EXTRA_CA_FILE.
// Options (environment): NUVLO_BENCH_COUNT (10000), NUVLO_BENCH_ROUNDS (4).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "Platform/SocketIO/Manager.h"
#include "Platform/SocketIO/Socket.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace {

namespace json = boost::json;
using namespace nuvlo::platform::socketio;

int setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

void runUntil(const std::function<bool()>& done) {
    // Blocks between events (the timed processEvents overload would spin instead).
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

std::string testToken(const std::string& host) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QString::fromStdString("https://" + host + "/__control/agent/testToken")));
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* reply = network.post(request, QByteArray("{}"));
    runUntil([reply] { return reply->isFinished(); });
    const auto token = QJsonDocument::fromJson(reply->readAll()).object().value("token").toString().toStdString();
    reply->deleteLater();
    return token;
}

// Milliseconds for `count` sequential round trips of our client, or nothing on failure.
std::optional<double> ours(const std::string& host, const std::string& token, int count) {
    ManagerOptions options;
    options.path = "/nuvloai-sio";
    options.connectParams = {{"token", "Bearer " + token}};
    options.reconnects = false;
    Manager manager(QUrl(QString::fromStdString("https://" + host)), std::move(options));
    Socket& socket = manager.socket();
    bool failed = false;
    socket.on(ClientEvent::error, [&](const json::array&) { failed = true; });
    socket.connect();
    runUntil([&] { return failed || socket.status() == SocketStatus::connected; });
    if (failed) return std::nullopt;

    json::object payload{{"toolConfigId", "bench"}, {"toolInput", "round trip"}};
    const json::array items{json::object{{"arguments", json::array{payload}}}};
    int remaining = count;
    bool done = false;
    std::function<void()> next = [&] {
        socket.emitWithAck("executeToolConfig", items, std::chrono::seconds(10), [&](AckResult result) {
            if (result.outcome != AckResult::Outcome::acknowledged || result.items.empty()) {
                failed = done = true;
                return;
            }
            if (--remaining == 0) {
                done = true;
            } else {
                next();
            }
        });
    };
    QElapsedTimer timer;
    timer.start();
    next();
    runUntil([&] { return done; });
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    socket.disconnect();
    if (failed) return std::nullopt;
    return ms;
}

std::optional<double> reference(const std::string& host, const std::string& token, int count) {
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start("node", {QStringLiteral(NUVLO_SOURCE_DIR "/bench/Platform/socketio_client_bench.js"),
                        QString::fromStdString(host), QString::fromStdString(token), QString::number(count)});
    if (!node.waitForFinished(300'000) || node.exitCode() != 0) return std::nullopt;
    const auto result = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    if (!result.contains("ms")) return std::nullopt;
    return result.value("ms").toDouble();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string host = nuvlo::deployment::aiWebHost;
    const int count = setting("NUVLO_BENCH_COUNT", 10'000);
    const int rounds = setting("NUVLO_BENCH_ROUNDS", 4);
    const std::string token = testToken(host);
    if (token.empty()) {
        std::fprintf(stderr, "the local service does not answer on %s\n", host.c_str());
        return 1;
    }
    std::vector<double> ourRates, referenceRates;
    for (int round = 0; round < rounds; ++round) {
        // Alternate who goes first, so neither side always meets a warmer server.
        for (int side = 0; side < 2; ++side) {
            const bool oursNow = (round + side) % 2 == 0;
            const auto ms = oursNow ? ours(host, token, count) : reference(host, token, count);
            if (!ms) {
                std::fprintf(stderr, "%s client failed\n", oursNow ? "our" : "reference");
                return 1;
            }
            const double rate = count / (*ms / 1000.0);
            (oursNow ? ourRates : referenceRates).push_back(rate);
            std::printf("round %d  %-22s %8.1f ms  %9.0f round trips/s\n", round + 1,
                        oursNow ? "ours" : "npm socket.io-client", *ms, rate);
        }
    }
    const double ourMedian = median(ourRates);
    const double referenceMedian = median(referenceRates);
    std::printf("median: ours %.0f/s, npm socket.io-client %.0f/s, ratio ours/reference %.2f\n", ourMedian,
                referenceMedian, ourMedian / referenceMedian);
    return 0;
}
