#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Platform/Network/WebSocketLimits.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/SocketIO/Engine.h"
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
        callbacks.message = [this](std::string data) { messages.push_back(std::move(data)); };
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

}  // namespace
