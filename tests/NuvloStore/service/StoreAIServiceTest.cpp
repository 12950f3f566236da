#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/NuvloStoreSendAIMessage.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "Platform/Runtime/UserDefaults.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::NuvloAIAgentSocketClient;
using nuvlo::store::NuvloStore;
using nuvlo::testing::control;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
namespace support = nuvlo::testing;
using Message = NuvloStore::AIMessage;
using Messages = std::vector<Message>;
using Option = NuvloStore::LoadMoreOption;
using State = orvane::essentials::LoadableState;

// The agent configuration the application uses.
const std::string kAgent = nuvlo::core::NuvloEnv::agentConfigID();

// Alice's store with the AI agent socket connected and a conversation started in her team
// workspace.
class StoreAIService : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetService();
        store = std::make_unique<NuvloStore>(support::localRepository(services), services, NuvloStore::Settings{&defaults});
        runTask(store->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        runTask(store->loadUserInfo());
        ASSERT_EQ(store->userInfo.get().state(), State::loaded);
        store->connectAIAgentSocket(false, false);
        ASSERT_TRUE(waitUntil([&] { return isConnected(); }));

        runTask(store->loadAIAgents());
        ASSERT_EQ(store->aiAgentState.get().agents.size(), 2u) << history();
        nuvlo::core::GroupData general;
        general.groupID = "g-general";
        general.name = "General";
        general.belongTo = "team";
        runTask(store->startAIConversation("w-team", "m-alice", kAgent, {general}));
        conversationID = store->aiAgentState.get().conversationIDs.at(kAgent);
    }

    void TearDown() override {
        if (store) {
            EXPECT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
        }
        store.reset();
        services.authMiddleware->setToken(std::nullopt);
    }

    bool isConnected() const {
        return store->aiAgentSocket().status() == NuvloAIAgentSocketClient::Status::connected;
    }

    const Messages& held() const { return *store->aiAgentState.get().conversationMessages.at(kAgent).data(); }

    const Message* heldMessage(const std::string& id) const {
        for (const auto& message : held()) {
            if (message.messageID == id) return &message;
        }
        return nullptr;
    }

    std::string send(const std::string& text) {
        Message message = Message::fromUserText(text, Message::Status::generating, "linux desktop");
        lastSentID = message.messageID;
        return runTask(store->sendAIMessage<std::string>(message, kAgent, NuvloStore::AIConversationType::workspace,
                                                         "w-team", "g-general", "m-alice", true));
    }

    // The reply to the last sent message, once held.
    const Message* reply() const {
        for (const auto& message : held()) {
            if (message.replyToMessageID == lastSentID && message.messageID != lastSentID) return &message;
        }
        return nullptr;
    }

    std::string history() const {
        std::string text;
        for (const auto& error : store->historyErrors.get()) text += std::string(error.what()) + "\n";
        return text;
    }

    QTemporaryDir settingsFolder;
    nuvlo::platform::UserDefaults defaults{settingsFolder.path().toStdString()};
    const nuvlo::store::Services services = support::localServices();
    std::unique_ptr<NuvloStore> store;
    std::string conversationID;
    std::string lastSentID;
};

TEST_F(StoreAIService, ASentMessageIsAnsweredByThrottledUpdatesInOrder) {
    EXPECT_EQ(store->aiAgentState.get().messages().state(), State::loaded);
    EXPECT_TRUE(store->aiAgentState.get().messages().data()->empty());

    // Six updates of the reply within about 0.3 s.
    control("agent/streaming", QJsonObject{{"steps", 5}, {"intervalMs", 50}});
    int fired = 0;
    auto firing = store->aiAgentState.get().updateMessagePublisher->subscribe([&] { ++fired; });
    std::vector<std::string> seen;  // the reply's text at every change of the state
    auto watching = store->aiAgentState.subscribe([&](const auto&) {
        if (const auto* answer = reply(); answer && (seen.empty() || seen.back() != answer->text)) seen.push_back(answer->text);
    });

    EXPECT_EQ(send("hello agent"), "You said: hello agent");
    ASSERT_NE(heldMessage(lastSentID), nullptr);
    ASSERT_TRUE(waitUntil([&] { return reply() && reply()->status == Message::Status::done; }));
    support::spin(600ms);  // the throttle's last tick

    EXPECT_EQ(held().size(), 2u);
    EXPECT_EQ(held().front().messageID, lastSentID);
    EXPECT_EQ(reply()->text, "You said: hello agent");
    // Every step shows more of the reply than the one before.
    ASSERT_GE(seen.size(), 3u);
    for (std::size_t index = 1; index < seen.size(); ++index) {
        EXPECT_EQ(seen[index].rfind(seen[index - 1], 0), 0u) << seen[index - 1] << " -> " << seen[index];
        EXPECT_GT(seen[index].size(), seen[index - 1].size());
    }
    EXPECT_EQ(seen.back(), "You said: hello agent");
    // Six updates of a held message, at most one signal per 0.25 s.
    EXPECT_GE(fired, 2);
    EXPECT_LE(fired, 3);
}

TEST_F(StoreAIService, PagesOfFiftyBackToTheFirstMessageThenClear) {
    control("agent/seedMessages", QJsonObject{{"conversationId", QString::fromStdString(conversationID)}, {"count", 62}});
    runTask(store->loadAIConversationMessages(kAgent, Option::refresh(), false));
    EXPECT_EQ(held().size(), 50u);
    EXPECT_EQ(store->aiAgentState.get().hasMoreConversationMessages.at(kAgent), true);
    EXPECT_EQ(held().back().text, "Seeded message 62");

    runTask(store->loadAIConversationMessages(kAgent, Option::older(std::nullopt), true));
    ASSERT_EQ(held().size(), 62u);
    EXPECT_EQ(store->aiAgentState.get().hasMoreConversationMessages.at(kAgent), false);
    for (std::size_t index = 0; index < held().size(); ++index) {
        EXPECT_EQ(held()[index].text, "Seeded message " + std::to_string(index + 1));
    }
    // Older than a date: the client's own time format is read by the service.
    const auto before = nuvlo::runtime::Date::now().addingSeconds(-3600);
    runTask(store->loadAIConversationMessages(kAgent, Option::older(before), true));
    EXPECT_EQ(held().size(), 62u);
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();

    runTask(store->clearAIConversation(kAgent));
    EXPECT_TRUE(held().empty());
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
    runTask(store->loadAIConversationMessages(kAgent, Option::refresh(), true));
    EXPECT_TRUE(held().empty());
}

TEST_F(StoreAIService, ARestartKeepsItsDestinationAndAnswersAfterASignOutAreDropped) {
    // While a new start is in flight, a capture still has the conversation to go to.
    control("agent/acks", QJsonObject{{"mode", "delay"}, {"delayMs", 300}, {"count", 1}});
    auto restarting = store->startAIConversation("w-team", "m-alice", kAgent, {});
    EXPECT_EQ(store->aiAgentState.get().conversationIDs.at(kAgent), conversationID);
    EXPECT_EQ(send("sent while restarting"), "You said: sent while restarting");
    runTask(std::move(restarting));
    EXPECT_EQ(store->aiAgentState.get().conversationIDs.at(kAgent), conversationID);

    // The outcome of a request that was in flight at the sign-out (here: it ends when the next
    // connection replaces the socket) never reaches the signed-out state, not even as an error.
    const std::string token = *services.authMiddleware->token();
    control("agent/acks", QJsonObject{{"mode", "delay"}, {"delayMs", 300}, {"count", 1}});
    auto loading = store->loadAIAgents();
    store->logout(true);
    store->aiAgentSocket().connect(token, false);
    runTask(std::move(loading));
    EXPECT_TRUE(store->aiAgentState.get().agents.empty());
    EXPECT_TRUE(store->aiAgentState.get().conversationIDs.empty());
    EXPECT_FALSE(store->error.get().has_value()) << history();
}

TEST_F(StoreAIService, AReconnectInTheMiddleOfAReplyLosesNoMessage) {
    control("agent/streaming", QJsonObject{{"steps", 4}, {"intervalMs", 150}});
    EXPECT_EQ(send("slow reply"), "You said: slow reply");
    ASSERT_TRUE(waitUntil([&] { return reply() && !reply()->text.empty(); }));
    EXPECT_EQ(reply()->status, Message::Status::generating);

    // The connection drops; the updates sent meanwhile never arrive.
    std::vector<NuvloAIAgentSocketClient::Status> statuses;
    auto watching = store->aiAgentSocket().subscribeStatus([&](const auto& status) { statuses.push_back(status); });
    control("agent/drop");
    ASSERT_TRUE(waitUntil([&] { return statuses.size() >= 2 && isConnected(); }, 20s));
    support::spin(800ms);  // the agent has finished its reply by now

    // The refresh after the reconnect runs while a message arrives: its answer is slowed down and
    // a message is pushed before it lands. Both the finished reply and the pushed message stay.
    control("agent/acks", QJsonObject{{"mode", "delay"}, {"delayMs", 400}, {"count", 1}});
    auto refreshing = store->loadAIConversationMessages(kAgent, Option::refresh(), true);
    Message pushed = Message::fromSystemText("arrived during the refresh", std::nullopt);
    pushed.conversationID = conversationID;
    pushed.createAt = "2999-01-01T00:00:00.000Z";
    const std::string pushedText = nuvlo::core::coding::encodeJSON(pushed);
    support::controlWithText("agent/push",
                             R"({"data":{"arguments":[{"replyToMessageId":"","messages":[)" + pushedText + "]}]}}");
    ASSERT_TRUE(waitUntil([&] { return heldMessage(pushed.messageID) != nullptr; }));
    runTask(std::move(refreshing));

    ASSERT_EQ(held().size(), 3u) << history();
    EXPECT_EQ(held()[0].messageID, lastSentID);
    ASSERT_NE(reply(), nullptr);
    EXPECT_EQ(reply()->status, Message::Status::done);
    EXPECT_EQ(reply()->text, "You said: slow reply");
    EXPECT_EQ(held()[2].messageID, pushed.messageID);
}

// A start-up start that fails late must not undo the start a change of destination made after
// it: captures would otherwise fail with "invalid conversation id: nil".
TEST_F(StoreAIService, AnOlderStartThatFailsKeepsTheNewerConversation) {
    control("agent/acks", QJsonObject{{"mode", "refuse"}, {"delayMs", 400}, {"count", 1}});
    auto older = store->startAIConversation("w-team", "m-alice", kAgent, {});
    runTask(store->startAIConversation("w-elsewhere", "m-alice", kAgent, {}));
    const std::string newer = store->aiAgentState.get().conversationIDs.at(kAgent);
    EXPECT_NE(newer, conversationID);
    EXPECT_ANY_THROW(runTask(std::move(older)));
    ASSERT_TRUE(store->aiAgentState.get().conversationIDs.contains(kAgent));
    EXPECT_EQ(store->aiAgentState.get().conversationIDs.at(kAgent), newer);
    EXPECT_EQ(send("after the change"), "You said: after the change");

    // An older start that succeeds late does not take the agent back either.
    control("agent/acks", QJsonObject{{"mode", "delay"}, {"delayMs", 400}, {"count", 1}});
    auto slow = store->startAIConversation("w-team", "m-alice", kAgent, {});
    runTask(store->startAIConversation("w-elsewhere", "m-alice", kAgent, {}));
    runTask(std::move(slow));
    EXPECT_EQ(store->aiAgentState.get().conversationIDs.at(kAgent), newer);
}

// A page asked of the previous conversation never lands in the list of the new one.
TEST_F(StoreAIService, APageOfThePreviousConversationStaysOutOfTheNewOne) {
    control("agent/seedMessages", QJsonObject{{"conversationId", QString::fromStdString(conversationID)}, {"count", 3}});
    control("agent/acks", QJsonObject{{"mode", "delay"}, {"delayMs", 400}, {"count", 1}});
    auto loading = store->loadAIConversationMessages(kAgent, Option::refresh(), false);
    store->aiAgentState.modify([](auto& state) { state.conversationMessages[kAgent] = orvane::essentials::Loadable<Messages>::loaded({}); });
    runTask(store->startAIConversation("w-elsewhere", "m-alice", kAgent, {}));
    runTask(std::move(loading));
    EXPECT_TRUE(held().empty()) << held().size() << " messages of the previous conversation";
    EXPECT_EQ(store->aiAgentState.get().conversationMessages.at(kAgent).state(), State::loaded);
}

// A server that stops ends the namespace before it goes; once it is back, the socket and its
// namespace come back by themselves, and a capture after it is answered.
TEST_F(StoreAIService, AfterAServerRestartTheNamespaceComesBackAndACaptureIsAnswered) {
    std::vector<NuvloAIAgentSocketClient::Status> statuses;
    auto watching = store->aiAgentSocket().subscribeStatus([&](const auto& status) { statuses.push_back(status); });
    control("agent/restart", QJsonObject{{"awayMs", 300}});
    ASSERT_TRUE(waitUntil([&] { return !statuses.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return isConnected(); }, 40s)) << "the namespace never came back";
    EXPECT_EQ(statuses.front(), NuvloAIAgentSocketClient::Status::disconnected);
    EXPECT_EQ(send("after the restart"), "You said: after the restart");
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
}

// A message sent while the connection is being made again waits for it (within its time-out)
// instead of failing at once.
TEST_F(StoreAIService, AMessageSentWhileReconnectingWaitsForTheConnection) {
    control("agent/drop");
    ASSERT_TRUE(waitUntil([&] { return !isConnected(); }));
    EXPECT_EQ(send("sent while reconnecting"), "You said: sent while reconnecting") << history();

    // The same during a reconnection the owner asks for (a network that came back).
    store->reconnectRealtime();
    EXPECT_EQ(send("sent at once after the network came back"), "You said: sent at once after the network came back");
}

}  // namespace
