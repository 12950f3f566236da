/*
 * Tests a throttle that limits how often an action runs for a key, and the AI state's accessors
 * for the default agent. An action for an idle key runs at once; those that follow within the tick
 * replace one another, and the next tick, 0.25 s after the first, runs the last of them. A tick
 * that finds nothing pending makes the key idle again. Time moves only when a test advances the
 * manual clock, so every run gives the same order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/ManualClock.h"
#include "NuvloStore/Store/AIAgentState.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::store::AIAgentState;
using nuvlo::store::AIStateMessageHelper;

class MessageThrottle : public ::testing::Test {
protected:
    std::function<void()> record(const std::string& name) {
        // The name is captured by value because the action may run long after record has returned.
        return [this, name] { ran.push_back(name); };
    }

    // Declared before the helper, so the clock is still there when the helper and its timers are
    // destroyed.
    nuvlo::runtime::ManualClock clock;
    std::shared_ptr<AIStateMessageHelper> helper = std::make_shared<AIStateMessageHelper>();
    std::vector<std::string> ran;
};

TEST_F(MessageThrottle, FirstRunsAtOnceThenOnlyTheLatestPerTick) {
    helper->enqueue(clock, record("first"), "m1");
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    clock.advance(100ms);
    // At 100 ms the first tick is still 150 ms away, so "second" waits; "third" then takes its
    // place and "second" never runs.
    helper->enqueue(clock, record("second"), "m1");
    helper->enqueue(clock, record("third"), "m1");
    EXPECT_EQ(ran, std::vector<std::string>{"first"});

    clock.advance(150ms);  // the first tick, 0.25 s after the first request
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third"}));
    // The tick ran an action, so the key stays throttled for one more interval.
    EXPECT_TRUE(helper->timers.contains("m1"));

    clock.advance(250ms);  // nothing pending: the key goes idle
    EXPECT_FALSE(helper->timers.contains("m1"));
    EXPECT_EQ(clock.pendingTimers(), 0u);

    helper->enqueue(clock, record("fourth"), "m1");  // idle again: runs at once
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "third", "fourth"}));
}

TEST_F(MessageThrottle, KeysAreIndependent) {
    helper->enqueue(clock, record("a1"), "a");
    helper->enqueue(clock, record("b1"), "b");
    helper->enqueue(clock, record("a2"), "a");
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1"}));
    // Three requests but two timers: there is one for each key, not one for each request.
    EXPECT_EQ(helper->timers.size(), 2u);
    clock.advance(250ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"a1", "b1", "a2"}));
    clock.advance(250ms);  // "b" went idle at the first tick, "a" now
    EXPECT_TRUE(helper->timers.empty());
}

TEST_F(MessageThrottle, AnActionMayRequestItsOwnKeyAgain) {
    // The request made while the action runs waits for the next tick instead of recursing.
    helper->enqueue(clock, [&] {
        ran.push_back("outer");
        // The key already counts as busy while its first action runs, so this request is kept for
        // the tick.
        helper->enqueue(clock, record("inner"), "m1");
    }, "m1");
    EXPECT_EQ(ran, std::vector<std::string>{"outer"});
    clock.advance(250ms);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(MessageThrottle, AHelperThatIsGoneRunsNothingMore) {
    helper->enqueue(clock, record("first"), "m1");
    helper->enqueue(clock, record("pending"), "m1");
    helper.reset();  // the state that owned it was replaced
    // Dropping the helper also removes its timer from the clock, so the pending action is lost.
    EXPECT_EQ(clock.pendingTimers(), 0u);
    clock.advance(1s);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
}

TEST(AIAgentStateAccessors, DefaultAgentWithoutEntries) {
    AIAgentState state;
    EXPECT_EQ(state.messages().state(), orvane::essentials::LoadableState::notRequested);
    // No entry gives an empty optional, which means unknown and differs from a stored false.
    EXPECT_FALSE(state.hasMoreMessages());

    const auto agent = nuvlo::core::NuvloEnv::agentConfigID();
    state.conversationMessages["another agent"] =
        orvane::essentials::Loadable<std::vector<AIAgentState::Message>>::loaded({});
    state.hasMoreConversationMessages["another agent"] = true;
    EXPECT_EQ(state.messages().state(), orvane::essentials::LoadableState::notRequested);
    EXPECT_FALSE(state.hasMoreMessages());

    state.conversationMessages[agent] = orvane::essentials::Loadable<std::vector<AIAgentState::Message>>::isLoading();
    state.hasMoreConversationMessages[agent] = false;
    EXPECT_EQ(state.messages().state(), orvane::essentials::LoadableState::isLoading);
    // Compared with an optional holding false, because testing the optional alone would only show
    // whether a value is present.
    EXPECT_EQ(state.hasMoreMessages(), std::optional<bool>{false});
}

}  // namespace
