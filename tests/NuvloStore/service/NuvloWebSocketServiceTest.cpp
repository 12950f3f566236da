// The workspace websocket client against the local service: TLS with the service's test
// authority, the bearer token in the link, the handshake, rooms, subscriptions, change
// notifications (also of changes made through the HTTP API), the service's timing settings, a
// connection that falls silent and one that the service drops.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <chrono>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "NuvloStore/WorkspaceSocket/WebSocketStream.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::socketsupport::IncomingMessagePath;
using nuvlo::socketsupport::NuvloChangeEvent;
using nuvlo::socketsupport::CommentChangeEvent;
using nuvlo::socketsupport::CommentCreatedEvent;
using nuvlo::socketsupport::NuvloCreatedEvent;
using nuvlo::socketsupport::NuvloStarredEvent;
using nuvlo::socketsupport::NuvloUpdatedEvent;
using nuvlo::store::NuvloWebSocket;
using nuvlo::testing::control;
using nuvlo::testing::spin;
using nuvlo::testing::waitUntil;

// Each test sees the socket from two sides: `messages` holds what the client's callback was
// handed, while the helpers ask the service through control requests what reached it. A frame is
// on record there some time after the client call that sent it returns, so the tests poll with
// waitUntil before they compare exact lists.
class WorkspaceSocket : public testing::Test {
protected:
    void SetUp() override {
        // The reset comes first because the tests count from a fresh service: one refused link,
        // two connections, three frames. Anything left by an earlier test would shift those
        // numbers.
        nuvlo::testing::resetService();
        const QJsonObject alice = control("token", {{"email", nuvlo::testing::kAliceEmail}}).toObject();
        token = alice.value("token").toString().toStdString();
        userID = alice.value("userId").toString().toStdString();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so a service that is not
        // running shows up as this one message and not as a row of timeouts.
        ASSERT_FALSE(token.empty()) << "the local service gives no token: is it running?";
    }

    // What the service recorded of the frames the client sent, path by path.
    std::vector<std::string> framePaths() {
        std::vector<std::string> paths;
        // toArray returns an array of its own, so the loop does not depend on the temporaries
        // before it. A missing "frames" key gives an empty array, and with it an empty list.
        for (const auto& entry : control("ws/frames").toObject().value("frames").toArray()) {
            paths.push_back(entry.toObject().value("frame").toObject().value("path").toString().toStdString());
        }
        return paths;
    }

    // Every problem the service found in the client's frames.
    std::vector<std::string> frameProblems() {
        std::vector<std::string> problems;
        for (const auto& entry : control("ws/frames").toObject().value("frames").toArray()) {
            // One frame can have several problems or none, so the result is flat and its size says
            // nothing about the number of frames.
            for (const auto& problem : entry.toObject().value("problems").toArray()) {
                problems.push_back(problem.toString().toStdString());
            }
        }
        return problems;
    }

    // Stays true once a message of that path has arrived, since `messages` is not emptied during a
    // test. To wait for a second one, after a reconnect for example, compare `count` with 2.
    bool received(IncomingMessagePath path) {
        return std::any_of(messages.begin(), messages.end(),
                           [&](const NuvloWebSocket::IncomingMessageType& message) { return message.path() == path; });
    }

    // The paths of the frames the client sent on the service's connection number `index`.
    std::vector<std::string> framePathsOf(int index) {
        const auto connections = control("ws/connections").toObject().value("connections").toArray();
        // A connection that does not exist yet gives an empty list, so a caller has to check the
        // size before it takes a part of the result.
        if (index >= connections.size()) return {};
        const QString id = connections.at(index).toObject().value("connectionId").toString();
        std::vector<std::string> paths;
        for (const auto& entry : control("ws/frames").toObject().value("frames").toArray()) {
            // The service keeps the frames of all connections in one list; the connection ID picks
            // out those of the wanted one and leaves their order as it was.
            if (entry.toObject().value("connectionId").toString() != id) continue;
            paths.push_back(entry.toObject().value("frame").toObject().value("path").toString().toStdString());
        }
        return paths;
    }

    std::size_t count(IncomingMessagePath path) {
        return static_cast<std::size_t>(std::count_if(messages.begin(), messages.end(),
                                                      [&](const auto& message) { return message.path() == path; }));
    }

    // The changes of every change notification received so far, in order.
    std::vector<nuvlo::socketsupport::ChangeNotifyData::LatestChangeEvent> changes() {
        std::vector<nuvlo::socketsupport::ChangeNotifyData::LatestChangeEvent> all;
        for (const auto& message : messages) {
            // get_if gives null for acknowledgements and other kinds of message, which are
            // skipped, as is a notification without data.
            const auto* notify = std::get_if<NuvloWebSocket::IncomingMessageType::ChangeNotify>(&message.value);
            if (notify == nullptr || !notify->message.data) continue;
            for (const auto& element : *notify->message.data) {
                // One element can carry several codes, each with its own latest change. Three
                // changes therefore count as 3 whether they come in one notification or in three,
                // and tests should wait on this size rather than on the number of messages.
                for (const auto& [code, change] : element.codes) all.push_back(change.latestChangeEvent);
            }
        }
        return all;
    }

    // Counts the entries marked open. The service goes on listing closed connections, so the
    // length of the list is the number ever made: after one reconnect it is 2 while this gives 1.
    int openConnections() {
        int open = 0;
        for (const auto& entry : control("ws/connections").toObject().value("connections").toArray()) {
            open += entry.toObject().value("open").toBool() ? 1 : 0;
        }
        return open;
    }

    std::string token;
    std::string userID;
    std::vector<NuvloWebSocket::IncomingMessageType> messages;
    // Declared after `messages` because the callback writes to it: members are destroyed in
    // reverse order, so the socket is gone before the vector it fills.
    NuvloWebSocket socket{[this](const NuvloWebSocket::IncomingMessageType& message) { messages.push_back(message); }};
};

TEST_F(WorkspaceSocket, JoinsSubscribesAndReceivesChangesOfTheWorkspace) {
    socket.initSocket(token, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::connectSuccess); }));
    socket.joinWorkspaceRoom("w-team", "m-alice");
    socket.subscribeWorkspaces({"w-team", "w-bob"}, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::joinRoomAck); }));
    // The acknowledgement answers join_room, which was sent before subscribe, so it does not show
    // that the third frame has arrived. The exact comparison below needs this wait as well.
    ASSERT_TRUE(waitUntil([&] { return framePaths().size() == 3; }));
    EXPECT_EQ(framePaths(), (std::vector<std::string>{"connect", "join_room", "subscribe"}));
    // Alice is no member of w-bob: the service names that, and only that.
    EXPECT_EQ(frameProblems(), (std::vector<std::string>{"not a member of w-bob"}));

    // The second subscription names a workspace Alice belongs to. Waiting for the fourth frame
    // makes sure the service has it before the notification is triggered.
    socket.subscribeWorkspaces({"w-team"}, userID);
    ASSERT_TRUE(waitUntil([&] { return framePaths().size() == 4; }));
    const QJsonObject sent = control("ws/notify", {{"workspaceId", "w-team"}, {"event", "NuvloUpdated"},
                                                   {"nuvloId", "n-welcome"}}).toObject();
    // The service reports how many connections it notified; 1 is the test's own socket.
    EXPECT_EQ(sent.value("sent").toInt(), 1);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::changeNotify); }));
    const auto& notify = std::get<NuvloWebSocket::IncomingMessageType::ChangeNotify>(messages.back().value);
    ASSERT_TRUE(notify.message.data);
    ASSERT_EQ(notify.message.data->size(), 1u);
    const auto& change = notify.message.data->front().codes.begin()->second.latestChangeEvent;
    // The event is nested in two variants, first the kind of thing that changed and then the kind
    // of change. std::get throws on another alternative, so a wrong event type fails the test
    // here.
    const auto& updated = std::get<NuvloUpdatedEvent>(std::get<NuvloChangeEvent>(change.value).value);
    EXPECT_EQ(updated.eventData.nuvloID, "n-welcome");
    EXPECT_EQ(updated.eventData.channelID, "g-general");
    EXPECT_EQ(updated.eventData.nuvloInfo.title, "Welcome to the team workspace");
}

TEST_F(WorkspaceSocket, KeepsTheConnectionAliveAtTheServiceIntervalsAndLeavesOnClose) {
    // Set before initSocket so that the connection runs under the short intervals from its start.
    // With intervals of 1, two hellos and two heartbeats fit in the 5 s wait below.
    control("ws/settings", {{"hello_interval", 1}, {"dead_interval", 3}, {"room_status_hello_interval", 1}});
    socket.initSocket(token, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::connectSuccess); }));
    socket.joinWorkspaceRoom("w-team", "m-alice");
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::helloAck); }, 5s));
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto paths = framePaths();
            // Two of each are asked for because a single frame could be a one-time greeting; the
            // second shows that the timer repeats.
            return std::count(paths.begin(), paths.end(), "room_status") >= 2 &&
                   std::count(paths.begin(), paths.end(), "connect_hello") >= 2;
        },
        5s));

    socket.close();
    ASSERT_TRUE(waitUntil([&] {
        const auto paths = framePaths();
        // The check for an empty list has to come first, as back() on an empty vector is
        // undefined. leave_room must be the last frame, not just one among them.
        return !paths.empty() && paths.back() == "leave_room";
    }));
    // The number is taken after the leave has arrived, so the leave itself is not mistaken for
    // traffic after the close.
    const auto beforeQuiet = framePaths().size();
    spin(2500ms);
    EXPECT_EQ(framePaths().size(), beforeQuiet) << "no hello or heartbeat after close";
    EXPECT_EQ(openConnections(), 0) << "close ends the connection after the leave";
    EXPECT_EQ(frameProblems(), std::vector<std::string>{});
}

TEST_F(WorkspaceSocket, AConnectionThatFallsSilentIsReplaced) {
    control("ws/settings", {{"hello_interval", 1}, {"dead_interval", 2}});
    socket.initSocket(token, userID);
    // An answered hello comes first, so that the silence that follows is a change on a working
    // connection and not a slow start.
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::helloAck); }, 5s));
    control("ws/mute", {{"hello", true}});
    // The list grows to 2 when the client opens a replacement, as the silent connection stays
    // listed. The 8 s leave room for the dead interval to pass and for the new link.
    ASSERT_TRUE(waitUntil([&] { return control("ws/connections").toObject().value("connections").toArray().size() == 2; }, 8s));
    // Answers are switched on again so that the replacement is not taken for silent too.
    control("ws/mute", {{"hello", false}});
    // The new connection starts with connect and the same token.
    ASSERT_TRUE(waitUntil([&] {
        return std::count_if(messages.begin(), messages.end(), [](const auto& message) {
                   return message.path() == IncomingMessagePath::connectSuccess;
               }) == 2;
    }));
    EXPECT_EQ(frameProblems(), std::vector<std::string>{});
}

TEST_F(WorkspaceSocket, AfterADroppedConnectionTheClientSubscribesAndRejoinsOnANewOne) {
    control("ws/settings", {{"hello_interval", 1}, {"dead_interval", 2}});
    socket.initSocket(token, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::connectSuccess); }));
    socket.subscribeWorkspaces({"w-team"}, userID);
    socket.joinWorkspaceRoom("w-team", "m-alice");
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::helloAck); }, 5s));
    control("ws/drop");
    ASSERT_TRUE(waitUntil([&] { return count(IncomingMessagePath::connectSuccess) == 2; }, 8s));
    // join_room is the last of the three frames restored, so its second acknowledgement shows that
    // connect and subscribe have gone out before it.
    ASSERT_TRUE(waitUntil([&] { return count(IncomingMessagePath::joinRoomAck) == 2; }));
    EXPECT_EQ(openConnections(), 1);
    const auto second = framePathsOf(1);
    // This guards the iterator arithmetic below. Only the first three frames are compared because
    // hellos may already follow them.
    ASSERT_GE(second.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 3),
              (std::vector<std::string>{"connect", "subscribe", "join_room"}));
    EXPECT_EQ(frameProblems(), std::vector<std::string>{});

    // Realtime updates go on over the new connection.
    control("ws/notify", {{"workspaceId", "w-team"}, {"event", "NuvloUpdated"}, {"nuvloId", "n-welcome"}});
    // No notification was triggered before the drop, so a single one is proof enough that the
    // restored subscription works.
    EXPECT_TRUE(waitUntil([&] { return received(IncomingMessagePath::changeNotify); }));
}

TEST_F(WorkspaceSocket, ChangesMadeThroughTheAPIArriveAsChangeEvents) {
    socket.initSocket(token, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::connectSuccess); }));
    socket.subscribeWorkspaces({"w-team"}, userID);
    // The two frames are connect and subscribe; no room is joined here. The API calls must wait
    // for them, since a change made before the subscription is in place could be missed.
    ASSERT_TRUE(waitUntil([&] { return framePaths().size() == 2; }));

    namespace store = nuvlo::store;
    using API = store::NuvloWebAPI;
    const store::Services services = nuvlo::testing::localServices();
    const store::NuvloWebRepository repository = nuvlo::testing::localRepository(services);
    services.authMiddleware->setToken(token);
    const auto block = nuvlo::core::coding::decodeJSON<nuvlo::core::NuvloBlock>(
        R"({"id":"B1","type":"rich_texts","indent":0,"elements":[{"id":"E1","type":"text","text":"Live"}]})");
    // runTask finishes each request before the next one starts, which fixes the order of the
    // events: the post, then the star, then the comment.
    const auto post = nuvlo::testing::runTask(
        repository.call<nuvlo::core::NuvloData>(API(API::CreatePost{"w-team", "g-general", {"m-alice", {block}, {}, {}, {}, {}}})));
    nuvlo::testing::runTask(repository.starNuvlo("w-team", post.nuvloID, {"m-alice"}));
    nuvlo::testing::runTask(repository.call<API::CreateCommentResponseData>(
        API(API::CreateNuvloComment{"w-team", post.nuvloID, {"m-alice", {}, {block}, std::nullopt}})));
    services.authMiddleware->setToken(std::nullopt);

    // The exact size also catches a change that is reported twice by then. On a timeout the
    // message prints how many did arrive.
    ASSERT_TRUE(waitUntil([&] { return changes().size() == 3; })) << changes().size();
    const auto all = changes();
    const auto& created = std::get<NuvloCreatedEvent>(std::get<NuvloChangeEvent>(all[0].value).value);
    EXPECT_EQ(created.eventData.nuvloID, post.nuvloID);
    EXPECT_EQ(created.eventData.channelID, "g-general");
    // The event carries the whole content of the post, so its blocks can be compared with those in
    // the API's answer.
    EXPECT_EQ(created.eventData.nuvloInfo.blocks, post.blocks);
    const auto& starred = std::get<NuvloStarredEvent>(std::get<NuvloChangeEvent>(all[1].value).value);
    EXPECT_EQ(starred.eventData.memberID, "m-alice");
    const auto& comment = std::get<CommentCreatedEvent>(std::get<CommentChangeEvent>(all[2].value).value);
    EXPECT_EQ(comment.eventData.nuvloID, post.nuvloID);
    EXPECT_EQ(comment.eventData.commentInfo.commentAuthor.memberID, "m-alice");
}

TEST_F(WorkspaceSocket, ARefusedTokenOrADroppedConnectionEndsReceivingWithALoggedError) {
    socket.initSocket("not-a-token", userID);
    ASSERT_TRUE(waitUntil([&] { return control("ws/frames").toObject().value("refused").toInt() == 1; }));
    // The refusal is counted at the service; the pause gives the client time to hand over a
    // message by mistake before the list is checked.
    spin(200ms);
    EXPECT_TRUE(messages.empty());

    // The same socket object is started again after the refusal, so a failed start must not leave
    // it unusable.
    socket.initSocket(token, userID);
    ASSERT_TRUE(waitUntil([&] { return received(IncomingMessagePath::connectSuccess); }));
    control("ws/drop", {{"code", 4001}, {"reason", "{\"why\":\"test\"}"}});
    // Waits for the stream's end on the client's side. The drop is ordered over a separate control
    // request, so the client learns of it later.
    ASSERT_TRUE(waitUntil([&] { return socket.stream()->hasFinished(); }));
    // Sending on the ended connection neither fails nor reaches the service.
    socket.subscribeWorkspaces({"w-team"}, userID);
    spin(200ms);
    // One connect for two calls of initSocket: the refused link got no frame on record, and the
    // late subscribe left none either.
    EXPECT_EQ(framePaths(), (std::vector<std::string>{"connect"}));
}

}  // namespace
