/*
 * Drives the store's AI conversation actions without a working connection, so what is tested is
 * the local bookkeeping and the way failures are reported. Tests write aiAgentState directly,
 * through openConversation or modify, call an action, and read the message list back through
 * held(). Pushed messages enter by applyAIMessageUpdate, whose change signal is throttled on a
 * manual clock. runTask runs an asynchronous action to its end, and TearDown waits until the store
 * has no running tasks. One separate test covers the text form of the cursor date.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "NuvloStore/AIAgentSocket/AIAgentSocketErrors.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/NuvloStoreSendAIMessage.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
using Message = NuvloStore::AIMessage;
using Status = Message::Status;
using Messages = std::vector<Message>;
using MessagesState = orvane::essentials::Loadable<Messages>;
using State = orvane::essentials::LoadableState;
using nuvlo::testing::runTask;

// Both maps of the AI state, conversation ids and message lists, are keyed by this value, so
// openConversation and held() have to use the same one.
const std::string kAgent = "agent-config";

// The default conversation id has to equal the one openConversation stores; otherwise an update
// would count as belonging elsewhere and be dropped.
Message message(const std::string& id, const std::string& text, Status status = Status::done,
                std::optional<std::string> conversationID = "conv-1") {
    Message value;
    value.messageID = id;
    value.text = text;
    value.status = status;
    value.conversationID = std::move(conversationID);
    return value;
}

// Flattens a list to "id:text" entries, so that one comparison covers order, identity and text. A
// state without data gives an empty result, just as an empty list does, so tests of missing data
// look at data() itself.
std::vector<std::string> texts(const MessagesState& state) {
    std::vector<std::string> result;
    if (state.data()) {
        for (const auto& held : *state.data()) result.push_back(held.messageID + ":" + held.text);
    }
    return result;
}

// A store whose AI socket was never connected (every request fails with "no socket") and whose
// throttle runs on a manual clock.
class StoreAIActions : public ::testing::Test {
protected:
    StoreAIActions() : defaults(directory.path().toStdString()) {}

    void TearDown() override {
        // A task still running could touch the store while the fixture's members are being
        // destroyed.
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    std::unique_ptr<NuvloStore> makeStore() {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        // The settings carry plain pointers to the fixture's defaults and clock, so both have to
        // outlive the store.
        return std::make_unique<NuvloStore>(std::move(repository), services,
                                            NuvloStore::Settings{&defaults, nullptr, &clock, {}});
    }

    void openConversation(MessagesState messages) {
        // The id and the list are set in one modify call, so no observer sees the one without the
        // other.
        store->aiAgentState.modify([&](auto& state) {
            state.conversationIDs[kAgent] = "conv-1";
            state.conversationMessages[kAgent] = std::move(messages);
        });
    }

    // at() throws when the agent has no list. A test that erases the entry has to store a new one
    // before calling this.
    const MessagesState& held() const { return store->aiAgentState.get().conversationMessages.at(kAgent); }

    // Lets the queued signal deliveries run.
    void settle() { nuvlo::testing::spin(20ms); }

    // The order of these members matters. The directory must exist before defaults takes its path,
    // and makeStore uses defaults, clock and services, so the store comes last and is destroyed
    // first.
    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    nuvlo::runtime::ManualClock clock;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store = makeStore();
};

TEST_F(StoreAIActions, UpdatesUpsertIntoTheirConversationAndThrottleTheChangeSignal) {
    openConversation(MessagesState::isLoading(Messages{message("m1", "hello")}));
    int fired = 0;
    auto subscription = store->aiAgentState.get().updateMessagePublisher->subscribe([&] { ++fired; });

    // A reply the conversation does not hold yet is appended and fires nothing.
    store->applyAIMessageUpdate(message("r1", "", Status::generating));
    // Without this wait a count of zero might only mean that a delivery is still queued.
    settle();
    EXPECT_EQ(texts(held()), (std::vector<std::string>{"m1:hello", "r1:"}));
    EXPECT_EQ(fired, 0);

    // Three updates within one tick: the held copy is always the newest, the signal fires once
    // at once and once more at the next tick.
    store->applyAIMessageUpdate(message("r1", "He", Status::generating));
    store->applyAIMessageUpdate(message("r1", "Hel", Status::generating));
    store->applyAIMessageUpdate(message("r1", "Hello", Status::done));
    settle();
    EXPECT_EQ(texts(held()), (std::vector<std::string>{"m1:hello", "r1:Hello"}));
    EXPECT_EQ(held().data()->back().status, Status::done);
    EXPECT_EQ(held().state(), State::isLoading);  // the upsert never changes the entry's state
    EXPECT_EQ(fired, 1);
    // One throttle tick. "He" fired at once, making 1; "Hel" and "Hello" share a single pending
    // signal, which this tick releases, making 2. Nothing is pending at the following tick, so the
    // count stays at 2.
    clock.advance(250ms);
    settle();
    EXPECT_EQ(fired, 2);
    clock.advance(250ms);
    settle();
    EXPECT_EQ(fired, 2);

    // Other conversations, and messages without one, are not this store's.
    store->applyAIMessageUpdate(message("x1", "elsewhere", Status::done, "conv-other"));
    store->applyAIMessageUpdate(message("x2", "nowhere", Status::done, std::nullopt));
    // Still m1 and r1: x1 names another conversation and x2 names none, so neither is appended.
    EXPECT_EQ(held().data()->size(), 2u);
}

TEST_F(StoreAIActions, UpdatesAreNotStoredWithoutAListToStoreInto) {
    // Both states lack a list, one because nothing was asked for and one because the first load is
    // under way. An update must not create a list holding only itself, which would look like a
    // whole conversation.
    for (const auto& entry : {MessagesState::notRequested(), MessagesState::isLoading()}) {
        openConversation(entry);
        store->applyAIMessageUpdate(message("r1", "reply"));
        EXPECT_FALSE(held().data().has_value());
    }
}

TEST_F(StoreAIActions, SendFailuresMarkTheCallersMessageAndAreThrown) {
    // Fixes every argument but the message. runTask passes on the task's exception, which the
    // checks below depend on.
    const auto send = [&](const Message& sent) {
        return runTask(store->sendAIMessage<std::string>(sent, kAgent, NuvloStore::AIConversationType::workspace, "w1",
                                                         "g1", "m1", true));
    };
    // No conversation: the copy the caller stored is marked failed.
    store->aiAgentState.modify([&](auto& state) {
        // Only the list is set, not a conversation id. The stored copy starts as generating, so
        // the change to error can be seen.
        state.conversationMessages[kAgent] = MessagesState::loaded({message("c1", "capture", Status::generating)});
    });
    try {
        send(message("c1", "capture"));
        FAIL() << "sent without a conversation";
    } catch (const NuvloStoreError& error) {
        EXPECT_STREQ(error.what(), "invalid conversation id: nil");
    }
    EXPECT_EQ(held().data()->at(0).status, Status::error);

    // A conversation without a message list.
    store->aiAgentState.modify([&](auto& state) {
        // The opposite case: the id is known but the list is gone, which has its own error text.
        state.conversationIDs[kAgent] = "conv-1";
        state.conversationMessages.erase(kAgent);
    });
    EXPECT_THROW(
        {
            try {
                send(message("c1", "capture"));
            } catch (const NuvloStoreError& error) {
                EXPECT_STREQ(error.what(), "no conversation session");
                // Thrown again so that EXPECT_THROW sees it; without this line the statement would
                // end normally and the check would fail.
                throw;
            }
        },
        NuvloStoreError);

    // The socket is not connected: the sent message replaces the caller's copy, then fails.
    openConversation(MessagesState::loaded({message("m0", "earlier"), message("c1", "local preview", Status::generating)}));
    // The ids match, so "c1" is replaced in place: the text becomes "capture as sent" and no third
    // entry appears. Its status ends as error although it was passed in as done.
    EXPECT_THROW(send(message("c1", "capture as sent", Status::done)), nuvlo::store::AIAgentSocketError);
    EXPECT_EQ(texts(held()), (std::vector<std::string>{"m0:earlier", "c1:capture as sent"}));
    EXPECT_EQ(held().data()->at(1).status, Status::error);
}

TEST_F(StoreAIActions, AFailedClearRestoresTheConversation) {
    openConversation(MessagesState::loaded({message("m1", "one"), message("m2", "two")}));
    // Unlike sendAIMessage, this call does not throw when it fails. The failure is put in
    // store->error and the messages are back in place.
    runTask(store->clearAIConversation(kAgent));
    EXPECT_EQ(texts(held()), (std::vector<std::string>{"m1:one", "m2:two"}));
    // An ASSERT, because the code below dereferences the stored error.
    ASSERT_TRUE(store->error.get().has_value());

    store->aiAgentState.modify([&](auto& state) { state.conversationIDs.clear(); });
    runTask(store->clearAIConversation(kAgent));
    EXPECT_EQ(std::string(store->error.get()->what()), "invalid conversation id: nil");
    EXPECT_EQ(held().data()->size(), 2u);
    // `error` holds the latest failure, while the history keeps one entry for each of the two
    // failed clears.
    EXPECT_EQ(store->historyErrors.get().size(), 2u);
}

TEST_F(StoreAIActions, LoadsNeedAConversationAndAFailedStartLeavesNone) {
    openConversation(MessagesState::loaded({message("m1", "one")}));
    // Removes the id but leaves the list, so the load has something to spoil: a refused load must
    // not leave it marked as loading.
    store->aiAgentState.modify([&](auto& state) { state.conversationIDs.clear(); });
    EXPECT_THROW(runTask(store->loadAIConversationMessages(kAgent, NuvloStore::LoadMoreOption::refresh(), false)),
                 NuvloStoreError);
    EXPECT_EQ(held().state(), State::loaded);

    openConversation(MessagesState::loaded({message("m1", "one")}));
    EXPECT_ANY_THROW(runTask(store->startAIConversation("w1", "m1", kAgent, {})));
    // "conv-1" was stored before the call, so a failed start also removes the earlier id. The
    // messages of that conversation stay.
    EXPECT_FALSE(store->aiAgentState.get().conversationIDs.contains(kAgent));
    EXPECT_EQ(texts(held()), std::vector<std::string>{"m1:one"});
}

TEST(AICursorText, MicrosecondsInGMT) {
    // The text has six fractional digits and a fixed +0000 offset. In the last case the fraction
    // 0.9999999 rounds to 1.000000 at six digits, so the carry has to move the seconds from 49 to
    // 50.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000000+0000"},
        {1765726489.5, "2025-12-14T15:34:49.500000+0000"},
        {1765726489.125, "2025-12-14T15:34:49.125000+0000"},
        {1765726489.9999999, "2025-12-14T15:34:50.000000+0000"},
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(NuvloStore::aiCursorText(nuvlo::runtime::Date::fromSecondsSince1970(seconds)), text) << seconds;
    }
}

}  // namespace

// A list shown as loading always ends: a load that fails shows the failure with what it held,
// and asking for newer messages (they come as pushed updates) asks nothing and waits for nothing.
TEST_F(StoreAIActions, AMessageLoadNeverStaysLoading) {
    openConversation(MessagesState::loaded({message("m1", "one")}));
    // A conversation id exists here, so the load gets past the id check that refuses it in the
    // earlier test and fails later.
    EXPECT_ANY_THROW(runTask(store->loadAIConversationMessages(kAgent, NuvloStore::LoadMoreOption::refresh(), false)));
    EXPECT_EQ(held().state(), State::failed);
    EXPECT_EQ(texts(held()), std::vector<std::string>{"m1:one"});

    openConversation(MessagesState::loaded({message("m1", "one")}));
    runTask(store->loadAIConversationMessages(kAgent, NuvloStore::LoadMoreOption::newer(std::nullopt), false));
    EXPECT_EQ(held().state(), State::loaded);

    // A silent load that fails leaves the list as it was shown.
    EXPECT_ANY_THROW(runTask(store->loadAIConversationMessages(kAgent, NuvloStore::LoadMoreOption::older(std::nullopt), true)));
    // Silence concerns only the shown state: the caller still gets the exception.
    EXPECT_EQ(held().state(), State::loaded);
}
