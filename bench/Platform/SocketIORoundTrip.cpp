// Acknowledged event round trips on loopback against the local service's agent namespace: our
// Socket.IO client against npm socket.io-client, at three message sizes (100 B, 64 KiB, 1 MiB of
// text out, the same echoed back). Runs of the two sides are interleaved in a random order (a
// fixed seed, printed); each side is timed from its connected socket to its last answer, so
// neither process start-up nor the connection is counted. Prints each run, the medians, and last
// one ratio line per size: throughput ours/npm, higher is better.
//
// bench/Platform/socketio-benchmark.sh starts a local service for it (with a message limit that
// lets 1 MiB through); otherwise it uses the one NUVLO_SERVICE_STATE names, or the default host.
// Options (environment): NUVLO_BENCH_ROUNDS (5), NUVLO_BENCH_SCALE (100: percent of the default
// round-trip counts), NUVLO_BENCH_SEED, NUVLO_BENCH_ONLY (one size: 100B, 64KiB or 1MiB) and
// NUVLO_BENCH_SIDE (ours or npm), the last two for profiling one case.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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
#include <random>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "Platform/SocketIO/Manager.h"
#include "Platform/SocketIO/Socket.h"
#include "Platform/Network/TrustedAuthorities.h"

namespace {

namespace json = boost::json;
using namespace nuvlo::platform::socketio;

struct Size {
    const char* label;
    int bytes;
    int count;  // round trips per run
};

constexpr Size kSizes[] = {
    {"100B", 100, 10'000},
    {"64KiB", 64 * 1024, 1'500},
    {"1MiB", 1024 * 1024, 120},
};

int setting(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

void runUntil(const std::function<bool()>& done) {
    // Blocks between events (the timed processEvents overload would spin instead).
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The web host of the service NUVLO_SERVICE_STATE names, else the deployment's.
std::string serviceHost() {
    if (const char* state = std::getenv("NUVLO_SERVICE_STATE")) {
        QFile ready(QString::fromLocal8Bit(state) + "/ready.json");
        if (ready.open(QIODevice::ReadOnly)) {
            const auto ports = QJsonDocument::fromJson(ready.readAll()).object().value("ports").toObject();
            if (ports.contains("web")) return "127.0.0.1:" + std::to_string(ports.value("web").toInt());
        }
    }
    return nuvlo::deployment::aiWebHost;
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

// The same text the npm side sends.
std::string benchText(int bytes) {
    std::string text(static_cast<std::size_t>(bytes), ' ');
    for (int i = 0; i < bytes; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>('a' + (i * 7) % 26);
    return text;
}

// Milliseconds for `count` sequential round trips of our client, or nothing on failure.
std::optional<double> ours(const std::string& host, const std::string& token, const Size& size) {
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

    const json::object payload{{"toolConfigId", "bench"}, {"toolInput", benchText(size.bytes)}};
    const json::array items{json::object{{"arguments", json::array{payload}}}};
    int remaining = size.count;
    bool done = false;
    std::function<void()> next = [&] {
        // The application hands over its items by value; so does each round trip here.
        socket.emitWithAck("executeToolConfig", items, std::chrono::seconds(30), [&](AckResult result) {
            const auto* results = result.items.empty() ? nullptr : result.items.front().if_object();
            const auto* answer = results ? results->if_contains("results") : nullptr;
            const bool whole = answer && answer->is_array() && !answer->get_array().empty() &&
                               answer->get_array().front().is_string() &&
                               answer->get_array().front().get_string().size() >= static_cast<std::size_t>(size.bytes);
            if (result.outcome != AckResult::Outcome::acknowledged || !whole) {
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

std::optional<double> reference(const std::string& host, const std::string& token, const Size& size) {
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start("node", {QStringLiteral(NUVLO_SOURCE_DIR "/bench/Platform/socketio_client_bench.js"),
                        QString::fromStdString(host), QString::fromStdString(token), QString::number(size.count),
                        QString::number(size.bytes)});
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
    const std::string host = serviceHost();
    const int rounds = setting("NUVLO_BENCH_ROUNDS", 5);
    const int scale = setting("NUVLO_BENCH_SCALE", 100);
    const auto seed = static_cast<unsigned>(setting("NUVLO_BENCH_SEED", static_cast<int>(std::random_device{}() % 100000 + 1)));
    const std::string token = testToken(host);
    if (token.empty()) {
        std::fprintf(stderr, "the local service does not answer on %s\n", host.c_str());
        return 1;
    }
    std::printf("Socket.IO acknowledged round trips against %s, %d rounds, seed %u\n", host.c_str(), rounds, seed);
    std::printf("each side: sequential emitWithAck of the text, answer of the same size; timed in process from\n"
                "the connected socket to the last answer\n");
    // NUVLO_BENCH_ONLY: one size label; NUVLO_BENCH_SIDE: ours or npm (both by default), for profiling.
    const char* only = std::getenv("NUVLO_BENCH_ONLY");
    const auto wanted = [only](const Size& size) { return only == nullptr || std::string_view(only) == size.label; };
    const std::string sides = std::getenv("NUVLO_BENCH_SIDE") ? std::getenv("NUVLO_BENCH_SIDE") : "both";
    std::mt19937 random(seed);
    struct Figures {
        std::vector<double> ours, npm;
    };
    std::vector<Figures> figures(std::size(kSizes));
    for (int round = 0; round < rounds; ++round) {
        // Every (size, side) run of a round, in a random order: neither side always meets a
        // warmer server or a quieter machine.
        std::vector<std::pair<std::size_t, bool>> runs;
        for (std::size_t s = 0; s < std::size(kSizes); ++s) {
            if (!wanted(kSizes[s])) continue;
            if (sides != "npm") runs.emplace_back(s, true);
            if (sides != "ours") runs.emplace_back(s, false);
        }
        std::shuffle(runs.begin(), runs.end(), random);
        for (const auto& [index, oursNow] : runs) {
            Size size = kSizes[index];
            size.count = std::max(10, size.count * scale / 100);
            const auto ms = oursNow ? ours(host, token, size) : reference(host, token, size);
            if (!ms) {
                std::fprintf(stderr, "%s client failed at %s\n", oursNow ? "our" : "npm", size.label);
                return 1;
            }
            const double rate = size.count / (*ms / 1000.0);
            (oursNow ? figures[index].ours : figures[index].npm).push_back(rate);
            std::printf("round %d  %-6s %-22s %4d in %9.1f ms  %9.1f round trips/s\n", round + 1, size.label,
                        oursNow ? "ours" : "npm socket.io-client", size.count, *ms, rate);
            std::fflush(stdout);
        }
    }
    for (std::size_t s = 0; s < std::size(kSizes); ++s) {
        if (figures[s].ours.empty() || figures[s].npm.empty()) continue;
        std::printf("median %-6s ours %9.1f/s  npm socket.io-client %9.1f/s\n", kSizes[s].label,
                    median(figures[s].ours), median(figures[s].npm));
    }
    for (std::size_t s = 0; s < std::size(kSizes); ++s) {
        if (figures[s].ours.empty() || figures[s].npm.empty()) continue;
        std::printf("ratio socketio %s ours/npm (throughput, higher is better): %.2f\n", kSizes[s].label,
                    median(figures[s].ours) / median(figures[s].npm));
    }
    return 0;
}
