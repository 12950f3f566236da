#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Network/WebSocketLimits.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/SocketIO/Engine.h"
#include "support/MainThreadTurns.h"
#include "support/RawWebSocketServer.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::platform::socketio::Engine;
using nuvlo::testing::RawWebSocketServer;
using nuvlo::testing::waitUntil;

QByteArray openPacket(int maxPayload) {
    return R"(0{"sid":"s1","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":)" +
           QByteArray::number(maxPayload) + "}";
}

// An Engine against the raw server, recording what reaches its owner.
struct EngineRun {
    std::vector<std::string> messages;
    std::optional<std::string> closedReason;
    std::string closedError;
    std::unique_ptr<Engine> engine;

    explicit EngineRun(const RawWebSocketServer& server) {
        Engine::Callbacks callbacks;
        callbacks.message = [this](std::string_view data) { messages.emplace_back(data); };
        callbacks.closed = [this](std::string reason, std::string error) {
            closedReason = std::move(reason);
            closedError = std::move(error);
        };
        engine = std::make_unique<Engine>(nuvlo::platform::systemClock(), nullptr, std::move(callbacks));
        engine->open(server.url(QStringLiteral("/socket.io/?EIO=4&transport=websocket")), QSslConfiguration(), 10s);
    }
};

TEST(EngineAgainstHostileServer, AMessageBeyondTheAnnouncedMaxPayloadClosesTheConnection) {
    constexpr int kMaxPayload = 1000;
    RawWebSocketServer server([](QTcpSocket&) {
        return RawWebSocketServer::textFrame(openPacket(kMaxPayload)) +
               RawWebSocketServer::textFrame("4" + QByteArray(kMaxPayload - 1, 'a')) +  // exactly the limit
               RawWebSocketServer::textFrame("4" + QByteArray(kMaxPayload, 'b'));      // one byte more
    });
    EngineRun run(server);
    ASSERT_TRUE(waitUntil([&] { return run.closedReason.has_value(); })) << "the oversized message was accepted";
    EXPECT_EQ(*run.closedReason, "transport close");
    EXPECT_EQ(run.closedError, "Maximum framesize exceeded.");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].size(), static_cast<std::size_t>(kMaxPayload - 1));
}

TEST(EngineAgainstHostileServer, AHugeFrameIsRefusedFromItsHeaderWithoutWaitingForItsBytes) {
    // The frame announces far more than any limit; only its first bytes are ever sent.
    RawWebSocketServer server([](QTcpSocket&) {
        return RawWebSocketServer::textFrame(openPacket(1'000'000)) +
               RawWebSocketServer::textFrameHeader(256ull * 1024 * 1024) + "4" + QByteArray(1024, 'x');
    });
    EngineRun run(server);
    ASSERT_TRUE(waitUntil([&] { return run.closedReason.has_value(); }));
    EXPECT_TRUE(run.messages.empty());
    // Qt's words for close code 1009: refused from the header, not dropped after Qt's wait for
    // the rest of a stalled frame.
    EXPECT_EQ(run.closedError, "Maximum framesize exceeded.");
}

TEST(EngineAgainstHostileServer, AServerAnnouncingAnAbsurdLimitIsHeldToTheLargestOne) {
    RawWebSocketServer server([](QTcpSocket&) {
        return RawWebSocketServer::textFrame(openPacket(2'000'000'000)) +
               RawWebSocketServer::textFrameHeader(nuvlo::platform::kLargestWebSocketMessageLimit + 1) + "4";
    });
    EngineRun run(server);
    ASSERT_TRUE(waitUntil([&] { return run.closedReason.has_value(); }));
    EXPECT_TRUE(run.messages.empty());
    // Qt's words for close code 1009: refused from the header, not dropped after Qt's wait for
    // the rest of a stalled frame.
    EXPECT_EQ(run.closedError, "Maximum framesize exceeded.");
}

TEST(EngineAgainstHostileServer, FramesArrivingWithTheUpgradeAnswerAreAllDelivered) {
    // About 100 KiB of messages in the same write as the "101" answer.
    constexpr int kMessages = 200;
    RawWebSocketServer server([](QTcpSocket&) {
        QByteArray bytes = RawWebSocketServer::textFrame(openPacket(1'000'000));
        for (int i = 0; i < kMessages; ++i) {
            bytes += RawWebSocketServer::textFrame("4" + QByteArray::number(i) + ":" + QByteArray(500, 'm'));
        }
        return bytes;
    });
    EngineRun run(server);
    ASSERT_TRUE(waitUntil([&] { return run.messages.size() == kMessages || run.closedReason.has_value(); }));
    EXPECT_FALSE(run.closedReason.has_value()) << *run.closedReason;
    ASSERT_EQ(run.messages.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        const std::string& message = run.messages[static_cast<std::size_t>(i)];
        EXPECT_EQ(message.substr(0, message.find(':')), std::to_string(i));
        EXPECT_EQ(message.size(), std::to_string(i).size() + 501);
    }
}

TEST(EngineAgainstHostileServer, MessagesOfMixedSizesAndScriptsArriveUnchanged) {
    // Large, small and multi-byte messages in turn: each converts into the buffer the one before
    // left (or a new one after a large message), so a stale length or a short buffer shows here.
    const std::vector<QByteArray> payloads{
        QByteArray(3 * 1024 * 1024, 'L'),                                      // larger than the kept buffer
        "short",
        QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x93\xB7 ").repeated(20'000),  // two, three and four bytes
        "",
        QByteArray(70'000, 'm') + "\xE2\x82\xAC",
        "x",
    };
    RawWebSocketServer server([&](QTcpSocket&) {
        QByteArray bytes = RawWebSocketServer::textFrame(openPacket(8'000'000));
        for (const auto& payload : payloads) bytes += RawWebSocketServer::textFrame("4" + payload);
        return bytes;
    });
    EngineRun run(server);
    ASSERT_TRUE(waitUntil([&] { return run.messages.size() == payloads.size() || run.closedReason.has_value(); }));
    EXPECT_FALSE(run.closedReason.has_value()) << *run.closedReason;
    ASSERT_EQ(run.messages.size(), payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(run.messages[i], payloads[i].toStdString()) << "message " << i;
    }
}

// Busy for `duration` of this thread's processor time, as a handler that decodes a message is.
void work(std::chrono::microseconds duration) {
    const auto end = nuvlo::testing::threadTime() + duration;
    while (nuvlo::testing::threadTime() < end) {
    }
}

TEST(EngineAgainstHostileServer, AFloodIsReadInShortTurnsInOrderWithLongMessagesAmongIt) {
    // Tens of thousands of pings, then messages whose handling takes time, with two messages far
    // longer than the rest (one in the middle, one last), all in one write: the websocket would
    // hand over everything its buffer holds in one turn, and the buffer holds the largest message.
    constexpr int kPings = 50'000;
    constexpr int kMessages = 8'000;
    const auto payload = [](int i) {
        const bool longOne = i == kMessages / 2 || i == kMessages - 1;
        return QByteArray::number(i) + ":" + QByteArray(longOne ? 300'000 : 400, longOne ? 'L' : 'm');
    };
    QByteArray flood = RawWebSocketServer::textFrame(openPacket(1'000'000));
    for (int i = 0; i < kPings; ++i) flood += RawWebSocketServer::textFrame("2");
    for (int i = 0; i < kMessages; ++i) flood += RawWebSocketServer::textFrame("4" + payload(i));
    RawWebSocketServer server([&](QTcpSocket&) { return flood; });
    std::vector<std::string> messages;
    std::optional<std::string> closedReason;
    Engine::Callbacks callbacks;
    callbacks.message = [&](std::string_view data) {
        work(30us);
        messages.emplace_back(data);
    };
    callbacks.closed = [&](std::string reason, std::string) { closedReason = std::move(reason); };
    Engine engine(nuvlo::platform::systemClock(), nullptr, std::move(callbacks));
    engine.open(server.url(QStringLiteral("/socket.io/?EIO=4&transport=websocket")), QSslConfiguration(), 10s);
    nuvlo::testing::MainThreadTurns turns;  // from here: the first connection's set-up is not the flood's
    ASSERT_TRUE(waitUntil([&] { return messages.size() == kMessages || closedReason.has_value(); }, 60s))
        << messages.size() << " of " << kMessages << " messages arrived";
    EXPECT_FALSE(closedReason.has_value()) << *closedReason;
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        ASSERT_EQ(messages[static_cast<std::size_t>(i)], payload(i).toStdString()) << "message " << i;
    }
    // All at once the flood is a turn of 150 ms and more; an interface redraws every 16 ms.
    EXPECT_LT(turns.longest(), 60ms * nuvlo::testing::kSanitizerSlowdown) << "the longest turn of the main thread";
    // Every turn's pings were answered: the server saw pongs.
    EXPECT_TRUE(server.received().size() > 0);
}

TEST(EngineAgainstHostileServer, AnOwnerMayReleaseTheEngineFromItsMessageHandler) {
    RawWebSocketServer server([](QTcpSocket&) {
        return RawWebSocketServer::textFrame(openPacket(1'000'000)) + RawWebSocketServer::textFrame("4first") +
               RawWebSocketServer::textFrame("4second");
    });
    std::vector<std::string> messages;
    std::unique_ptr<Engine> engine;
    Engine::Callbacks callbacks;
    callbacks.message = [&](std::string_view data) {
        messages.emplace_back(data);
        engine.reset();
    };
    engine = std::make_unique<Engine>(nuvlo::platform::systemClock(), nullptr, std::move(callbacks));
    engine->open(server.url(QStringLiteral("/socket.io/?EIO=4&transport=websocket")), QSslConfiguration(), 10s);
    ASSERT_TRUE(waitUntil([&] { return !engine; }));
    // The second frame never reaches a released Engine (the sanitizer runs catch a touch of it).
    nuvlo::testing::spin(200ms);
    EXPECT_EQ(messages, std::vector<std::string>{"first"});
}

}  // namespace
