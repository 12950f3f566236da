#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "Platform/Runtime/UserDefaults.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::NuvloStore;
using nuvlo::testing::control;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
namespace support = nuvlo::testing;
using State = orvane::essentials::LoadableState;
using IDs = std::vector<std::string>;

// Alice's websocket connection as the service sees it (the newest open one), or an empty object.
QJsonObject aliceConnection() {
    QJsonObject found;
    for (const auto& entry : control("ws/connections").toObject().value("connections").toArray()) {
        const auto connection = entry.toObject();
        if (connection.value("userId") == "u-alice" && connection.value("open").toBool()) found = connection;
    }
    return found;
}

bool listensToTeam(const QJsonObject& connection) {
    return connection.value("subscribed").toArray().contains("w-team") &&
           connection.value("rooms").toArray().contains("workspace:w-team");
}

// Alice's store with her team workspace's groups loaded and a feed view on "General"; Bob
// signed in with a session of his own, posting through the HTTP API.
class StoreRealtimeService : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetService();
        control("views/add", QJsonObject{{"groupId", "g-general"}, {"viewId", "v-general"}});
        alice = std::make_unique<NuvloStore>(support::localRepository(aliceServices), aliceServices,
                                             NuvloStore::Settings{&aliceDefaults});
        runTask(alice->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        runTask(alice->loadUserInfo());  // opens the websocket
        runTask(alice->loadWorkspaces(false));
        runTask(alice->loadWorkspaceGroups("w-team", false));
        runTask(alice->loadWorkspaceMembers("w-team"));
        ASSERT_EQ(generalFeed().state(), State::loaded) << history();

        bob = std::make_unique<NuvloStore>(support::localRepository(bobServices), bobServices,
                                           NuvloStore::Settings{&bobDefaults});
        runTask(bob->loginViaPassword("bob@nuvlo.test", "bob-local-password"));
    }

    void TearDown() override {
        for (auto* store : {alice.get(), bob.get()}) {
            if (store) {
                EXPECT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
            }
        }
        alice.reset();
        bob.reset();
    }

    const NuvloStore::Loadable<NuvloStore::QueryPage<std::string>>& generalFeed() const {
        return alice->viewsNuvloIDs.get().at("v-general").at("NULL");
    }

    // Bob posts in "General" through his own session; the new post's ID.
    std::string bobPosts() {
        const auto repository = support::localRepository(bobServices);
        const nuvlo::store::NuvloWebAPI endpoint =
            nuvlo::store::NuvloWebAPI::CreatePost{"w-team", "g-general", nuvlo::store::CreatePostPayload{"m-bob", {}, {}, {}, {}, {}}};
        return runTask(repository.call<nuvlo::core::NuvloData>(endpoint)).nuvloID;
    }

    void joinAndSubscribe() {
        runTask(alice->joinRoom(alice->workspaces().at("w-team")));
        runTask(alice->subscribeWorkspaces());
        ASSERT_TRUE(waitUntil([&] { return listensToTeam(aliceConnection()); }));
    }

    std::string history() const {
        std::string text;
        for (const auto& error : alice->historyErrors.get()) text += std::string(error.what()) + "\n";
        return text;
    }

    QTemporaryDir folder;
    nuvlo::platform::UserDefaults aliceDefaults{folder.path().toStdString() + "/alice"};
    nuvlo::platform::UserDefaults bobDefaults{folder.path().toStdString() + "/bob"};
    const nuvlo::store::Services aliceServices = support::localServices();
    const nuvlo::store::Services bobServices = support::localServices();
    std::unique_ptr<NuvloStore> alice;
    std::unique_ptr<NuvloStore> bob;
};

TEST_F(StoreRealtimeService, PostsOfAnotherSessionArriveInTheirSectionAcrossAReconnect) {
    // Every event reaches the handler after the store applied it: the handler sees the new post
    // cached already.
    std::vector<std::size_t> cachedWhenHandled;
    runTask(alice->setSocketMessageHandler([&](const nuvlo::socketsupport::IncomingMessageType& message) {
        if (std::holds_alternative<nuvlo::socketsupport::IncomingMessageType::ChangeNotify>(message.value)) {
            cachedWhenHandled.push_back(alice->nuvlos.get().size());
        }
    }));
    const std::size_t cached = alice->nuvlos.get().size();
    std::string expected;
    joinAndSubscribe();

    expected = bobPosts();
    ASSERT_TRUE(waitUntil([&] { return alice->nuvlos.get().contains(expected); })) << history();
    EXPECT_EQ(generalFeed().data()->items, IDs{expected});
    EXPECT_EQ(alice->nuvlos.get().at(expected).authorMemberInfo.memberID, "m-bob");
    EXPECT_EQ(cachedWhenHandled, std::vector<std::size_t>{cached + 1});

    // A new connection subscribes and joins again; the next post lands in front of the first.
    const auto before = aliceConnection().value("connectionId");
    alice->reconnectSocket();
    ASSERT_TRUE(waitUntil([&] {
        const auto connection = aliceConnection();
        return connection.value("connectionId") != before && listensToTeam(connection);
    }));
    const std::string first = expected;
    expected = bobPosts();
    ASSERT_TRUE(waitUntil([&] { return alice->nuvlos.get().contains(expected); })) << history();
    EXPECT_EQ(generalFeed().data()->items, (IDs{expected, first}));
    EXPECT_EQ(cachedWhenHandled, (std::vector<std::size_t>{cached + 1, cached + 2}));
}

TEST_F(StoreRealtimeService, DisconnectLeavesTheRoomsThenCloses) {
    joinAndSubscribe();
    ASSERT_TRUE(waitUntil([&] { return alice->socket().configs().has_value(); }));
    alice->disconnectSocket();
    ASSERT_TRUE(waitUntil([&] { return aliceConnection().isEmpty(); }));
    bool left = false;
    for (const auto& entry : control("ws/frames").toObject().value("frames").toArray()) {
        const auto frame = entry.toObject().value("frame").toObject();
        if (frame.value("path") == "leave_room" && frame.value("data").toObject().value("roomId") == "workspace:w-team") {
            left = entry.toObject().value("problems").toArray().isEmpty();
        }
    }
    EXPECT_TRUE(left);
    // Nothing reaches the store any more.
    const auto cached = alice->nuvlos.get().size();
    bobPosts();
    support::spin(300ms);
    EXPECT_EQ(alice->nuvlos.get().size(), cached);
}

// A new nickname changes the signed-in user in place: the healthy connection stays, with its
// subscription and its room.
TEST_F(StoreRealtimeService, AProfileChangeKeepsTheConnectionItsSubscriptionAndItsRoom) {
    joinAndSubscribe();
    const auto before = aliceConnection().value("connectionId");
    const std::string userID = (*alice->userInfo.get().data())->user.id;
    runTask(alice->updateNickname(userID, "Alice the Renamed"));
    EXPECT_EQ((*alice->userInfo.get().data())->user.name, "Alice the Renamed");
    support::spin(300ms);
    const auto after = aliceConnection();
    EXPECT_EQ(after.value("connectionId"), before);
    EXPECT_TRUE(listensToTeam(after));
}

// A network loss that spans more than one attempt: once the service is back, the connection
// that is finally acknowledged subscribes and joins again, and posts of another session arrive.
TEST_F(StoreRealtimeService, AnOutageAcrossTwoAttemptsEndsWithTheSubscriptionBack) {
    joinAndSubscribe();
    const auto before = aliceConnection().value("connectionId");
    control("outage", QJsonObject{{"seconds", 3}});
    support::spin(3500ms);  // the control endpoint too is away during the outage
    ASSERT_TRUE(waitUntil([&] {
        const auto connection = aliceConnection();
        return !connection.isEmpty() && connection.value("connectionId") != before && listensToTeam(connection);
    }, 30s));
    const std::string expected = bobPosts();
    ASSERT_TRUE(waitUntil([&] { return alice->nuvlos.get().contains(expected); })) << history();
    EXPECT_EQ(generalFeed().data()->items, IDs{expected});
}

// Resume or a network that came back: the websocket connects again at once (not at its dead
// countdown), with its subscription and room.
TEST_F(StoreRealtimeService, AReturnedNetworkReconnectsAtOnceWithTheSubscription) {
    joinAndSubscribe();
    const auto before = aliceConnection().value("connectionId");
    alice->reconnectRealtime();
    ASSERT_TRUE(waitUntil([&] {
        const auto connection = aliceConnection();
        return connection.value("connectionId") != before && listensToTeam(connection);
    }, 5s));
    const std::string expected = bobPosts();
    ASSERT_TRUE(waitUntil([&] { return alice->nuvlos.get().contains(expected); })) << history();
}

// A session the service no longer accepts ends the sign-in at once, whichever socket meets the
// refusal first; the service being away (an outage, a restart that keeps its secrets) signs
// nobody out, and the sockets come back by themselves.
TEST_F(StoreRealtimeService, ASocketRefusingTheSessionSignsOutAtOnceAServiceAwayDoesNot) {
    const auto signedIn = [&] {
        return alice->userInfo.get().state() == State::loaded && aliceServices.authMiddleware->token().has_value();
    };
    const auto reconnectedAfter = [&](const QJsonValue& before) {
        return waitUntil([&] {
            const auto connection = aliceConnection();
            return !connection.isEmpty() && connection.value("connectionId") != before && listensToTeam(connection);
        }, 30s);
    };
    const auto agentConnections = [] { return control("agent/connections").toObject().value("count").toInt(); };
    joinAndSubscribe();
    alice->connectAIAgentSocket(false, false);
    ASSERT_TRUE(waitUntil([&] { return agentConnections() == 1; }));

    struct Away {
        const char* name;
        const char* control;
        QJsonObject input;
        std::chrono::milliseconds unreachable;
    };
    for (const Away& away : {Away{"an outage", "outage", {{"seconds", 2}}, 2500ms},
                             Away{"a restart with the same secrets", "restart", {{"seconds", 1}}, 1500ms}}) {
        SCOPED_TRACE(away.name);
        const auto before = aliceConnection().value("connectionId");
        control(away.control, away.input);
        support::spin(away.unreachable);  // the control endpoint too is away meanwhile
        EXPECT_TRUE(reconnectedAfter(before));
        EXPECT_TRUE(waitUntil([&] { return agentConnections() == 1; }, 30s)) << "the agent socket did not come back";
        EXPECT_TRUE(signedIn());
    }

    // The sign-in is revoked: the open connections stay, and the agent socket, connecting again,
    // is the first to be refused.
    control("tokens/revoke", QJsonObject{{"email", support::kAliceEmail}});
    alice->connectAIAgentSocket(true, false);
    EXPECT_TRUE(waitUntil([&] { return !signedIn(); }, 5s)) << "the agent socket's refusal did not sign out";

    // Signed in again, then the service comes back with new secrets: the websocket's new
    // connection meets the 401.
    runTask(alice->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
    runTask(alice->loadUserInfo());
    ASSERT_TRUE(signedIn());
    ASSERT_TRUE(waitUntil([&] { return !aliceConnection().isEmpty(); }));
    const int refusedBefore = control("ws/frames").toObject().value("refused").toInt();
    control("restart", QJsonObject{{"seconds", 0}, {"newSecrets", true}});
    EXPECT_TRUE(waitUntil([&] { return !signedIn(); }, 5s)) << "the websocket's refusal did not sign out";
    EXPECT_GE(control("ws/frames").toObject().value("refused").toInt(), refusedBefore + 1);
    // Nothing goes on trying with the refused token.
    support::spin(3s);
    const int refusedAfter = control("ws/frames").toObject().value("refused").toInt();
    support::spin(5s);
    EXPECT_EQ(control("ws/frames").toObject().value("refused").toInt(), refusedAfter);
}

// A sign-in that changes the token while the user is being loaded: the load that was overtaken
// ends its loading state instead of leaving the user (and the websocket) loading.
TEST_F(StoreRealtimeService, ALoadOvertakenByANewTokenEndsItsLoading) {
    control("fault", QJsonObject{{"path", "/auth/user/"}, {"mode", "delay"}, {"delayMs", 400}});
    auto loading = alice->loadUserInfo();
    aliceServices.authMiddleware->setToken(std::string("a-token-of-another-sign-in"));
    runTask(std::move(loading));
    EXPECT_NE(alice->userInfo.get().state(), State::isLoading);
}

}  // namespace
