/*
 * Drives the capture settings window over a fake store that logs each call it receives as a line
 * of text, so the tests can compare both the calls and their order. Choosing a workspace is a
 * chain of steps: leave the old room, join the new one, load its groups, store a channel and open
 * a conversation. Delays given to the fake run on a manual clock, which lets a test stop inside
 * that chain and make another choice there. The chosen IDs live in the app store, and the part of
 * the window shown follows from them together with the store's state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Windows/CaptureSettingsView.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
using namespace std::chrono_literals;
using State = CaptureSettingsView::DestinationState;
using Strings = std::vector<std::string>;
using MemoryGroupsState = WindowStore::MemoryGroupsState;

// Starts signed in with three workspaces and the team channel of the first one chosen. The view is
// built last, when there is already something for it to show.
class CaptureSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        store.signIn(user("Ada"));
        store.setWorkspaces({workspace("w1", "First", 3), workspace("w2", "Second", 1), workspace("w3", "Third", 2)});
        for (const char* id : {"w1", "w2", "w3"}) store.groupsOnService[id] = memoryGroups(id);
        // Only the first workspace has its groups loaded in the store's state. The other two exist
        // just as answers the service will give, so choosing one of them has to load them first.
        store.setGroups("w1", MemoryGroupsState::loaded(memoryGroups("w1")));
        appStore.setLastWorkspaceID("w1");
        appStore.setLastGroupID("w1-team");
        view = std::make_unique<CaptureSettingsView>(
            CaptureSettingsView::Dependencies{store, appStore, settings, telemetry, [this] { ++signInsOpened; }});
        view->resize(480, 300);
        view->show();
        QApplication::processEvents();
    }

    // Runs the task to its end, moving the manual clock on while it waits.
    void finish(QCoro::Task<void> task) { nuvlo::testing::runTask(std::move(task), &clock); }

    // Finds a picker by its object name. The result is null while the section shows something
    // other than the pickers, so it must be checked where that is possible.
    QComboBox* picker(const char* name) const { return view->findChild<QComboBox*>(name); }

    QTemporaryDir folder;
    nuvlo::platform::UserDefaults defaults{folder.path().toStdString()};
    AppStore appStore{&defaults};
    AppSettings settings{defaults};
    nuvlo::runtime::ManualClock clock;
    // Shares the manual clock, so a delayed answer arrives only when a test moves the clock on,
    // never by real time passing.
    FakeWindowStore store{clock};
    RecordingTelemetry telemetry;
    int signInsOpened = 0;
    std::unique_ptr<CaptureSettingsView> view;
};

TEST_F(CaptureSettingsViewTest, PickersShowTheCurrentDestination) {
    EXPECT_EQ(view->destinationState(), State::pickers);
    ASSERT_NE(picker("WorkspacePicker"), nullptr);
    EXPECT_EQ(picker("WorkspacePicker")->currentText(), "First");
    EXPECT_EQ(picker("WorkspacePicker")->count(), 3);
    EXPECT_EQ(picker("ChannelPicker")->currentText(), "Team captures");
    EXPECT_TRUE(view->findChild<QCheckBox*>("ShowAIReplyCheckBox")->isChecked());  // never written: on
}

// The team channel is offered from two active members up, counting members less those removed: 3
// with 2 removed leaves 1, so only the personal channel, while 5 with 1 removed leaves 4 and gives
// both. An unknown member count is treated like a single member.
TEST_F(CaptureSettingsViewTest, ChannelsOfferedFollowTheActiveMembers) {
    struct Case {
        std::optional<std::int64_t> members;
        std::optional<std::int64_t> removed;
        Strings channels;
    };
    for (const auto& [members, removed, channels] : std::vector<Case>{{1, std::nullopt, {"w1-personal"}},
                                                                      {3, 2, {"w1-personal"}},
                                                                      {std::nullopt, std::nullopt, {"w1-personal"}},
                                                                      {2, std::nullopt, {"w1-team", "w1-personal"}},
                                                                      {5, 1, {"w1-team", "w1-personal"}}}) {
        store.setWorkspaces({workspace("w1", "First", members, removed)});
        Strings offered;
        for (const auto& group : view->channelOptions()) offered.push_back(group.groupID);
        EXPECT_EQ(offered, channels) << members.value_or(-1) << " " << removed.value_or(-1);
    }
}

TEST_F(CaptureSettingsViewTest, TheSectionFollowsTheStore) {
    // The state can be read right after a change, but the widgets are replaced only when events
    // are processed. That is why the label and button lookups below come after processEvents and
    // the state checks need none.
    store.setGroups("w1", MemoryGroupsState::isLoading());
    EXPECT_EQ(view->destinationState(), State::loading);
    store.setGroups("w1", MemoryGroupsState::failed(std::nullopt, orvane::essentials::LoadableError::unexpected(
                                                                     std::make_exception_ptr(ScriptedStoreError("x")))));
    EXPECT_EQ(view->destinationState(), State::failure);
    QApplication::processEvents();
    ASSERT_NE(view->findChild<QLabel*>("FailureText"), nullptr);
    EXPECT_EQ(view->findChild<QLabel*>("FailureText")->text(), "Can not retrieve workspaces");

    // No stored workspace while workspaces are loaded.
    store.setGroups("w1", MemoryGroupsState::loaded(memoryGroups("w1")));
    appStore.setLastWorkspaceID(std::nullopt);
    EXPECT_EQ(view->destinationState(), State::failure);

    // Nobody signed in: the sign-in road, and nothing is loaded.
    store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
    store.changed.notify();
    EXPECT_EQ(view->destinationState(), State::signedOut);
    QApplication::processEvents();
    auto* login = view->findChild<QPushButton*>("LoginButton");
    ASSERT_NE(login, nullptr);
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(signInsOpened, 1);
    EXPECT_TRUE(view->findChild<orvane::ui::AsyncButton*>("RefreshButton") == nullptr);
    // Covers the whole test: none of the states passed through above made the view ask the store
    // for anything.
    EXPECT_TRUE(store.calls.empty());
}

// The call log fixes the order: the old room is left before the new one is joined, and the
// conversation opens last, for the personal channel, once the groups are known.
TEST_F(CaptureSettingsViewTest, ChoosingAWorkspaceMovesTheRoomAndPicksItsPersonalChannel) {
    finish(view->selectWorkspace(*store.workspace("w3")));
    EXPECT_EQ(store.calls, (Strings{"leave w1", "join w3", "groups w3", "conversation w3 m-w3 w3-personal"}));
    EXPECT_EQ(appStore.lastWorkspaceID(), "w3");
    EXPECT_EQ(appStore.lastGroupID(), "w3-personal");
    ASSERT_EQ(telemetry.events.size(), 2u);
    // The workspace and the channel are reported as two events with the same name and key; the
    // second carries the channel's ID.
    EXPECT_EQ(telemetry.events[0], R"(CHANGE_WORKSPACE {"username":"unknown","workspaceID":"w3"})");
    EXPECT_EQ(telemetry.events[1], R"(CHANGE_WORKSPACE {"username":"unknown","workspaceID":"w3-personal"})");

    // A channel changes only the channel.
    store.calls.clear();
    view->selectGroup(memoryGroups("w3").team);
    EXPECT_EQ(appStore.lastGroupID(), "w3-team");
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(telemetry.events.back(), R"(CHANGE_WORKSPACE {"username":"unknown","workspaceID":"w3-team"})");
}

// The workspace and channel are stored before the conversation is opened, so its failure does not
// undo the choice.
TEST_F(CaptureSettingsViewTest, AFailedConversationLeavesTheDestinationAsChosen) {
    store.conversationFails = true;
    finish(view->selectWorkspace(*store.workspace("w2")));
    EXPECT_EQ(appStore.lastWorkspaceID(), "w2");
    EXPECT_EQ(appStore.lastGroupID(), "w2-personal");
}

TEST_F(CaptureSettingsViewTest, TheSectionShowsLoadingWhileTheGroupsLoad) {
    store.delays["groups w3"] = 500ms;
    // The task runs up to its first wait during this call and then stands still, as the clock is
    // not moved. It is kept in a variable so that it can be finished after the loading state has
    // been checked.
    auto switching = view->selectWorkspace(*store.workspace("w3"));
    QApplication::processEvents();
    EXPECT_EQ(view->destinationState(), State::loading);
    EXPECT_EQ(view->findChild<orvane::ui::AsyncButton*>("RefreshButton"), nullptr);
    EXPECT_EQ(view->findChild<QComboBox*>("WorkspacePicker"), nullptr);
    finish(std::move(switching));
    QApplication::processEvents();
    EXPECT_EQ(view->destinationState(), State::pickers);
    EXPECT_EQ(picker("WorkspacePicker")->currentText(), "Third");
    EXPECT_EQ(picker("ChannelPicker")->currentText(), "My captures");
}

// The user picks Second and then Third before Second's channels have arrived; Second's answers
// come last. The rooms end on Third, and workspace and channel agree.
TEST_F(CaptureSettingsViewTest, TheLastPickWinsWhenPicksOverlap) {
    struct Case {
        const char* name;
        std::map<std::string, nuvlo::runtime::Duration> delays;
    };
    for (const auto& [name, delays] : std::vector<Case>{
             {"earlier groups answer last", {{"groups w2", 900ms}, {"groups w3", 100ms}}},
             {"earlier room move is slow", {{"join w2", 900ms}, {"groups w3", 100ms}}},
             {"later pick is slower", {{"groups w2", 100ms}, {"join w3", 400ms}, {"groups w3", 600ms}}}}) {
        SCOPED_TRACE(name);
        // The cases share one fixture, so each has to begin again from the first workspace with an
        // empty call log.
        appStore.setLastWorkspaceID("w1");
        appStore.setLastGroupID("w1-team");
        store.calls.clear();
        store.delays = delays;
        auto first = view->selectWorkspace(*store.workspace("w2"));
        // 50 ms is less than the first pick's delay in every case (900, 900 and 100 ms), so the
        // second pick arrives while the first is still under way.
        clock.advance(50ms);
        QApplication::processEvents();
        auto second = view->selectWorkspace(*store.workspace("w3"));
        // Both tasks are run to the end. The overtaken one must finish too, and its late answers
        // must not replace the third workspace or its channel.
        finish(std::move(second));
        finish(std::move(first));
        EXPECT_EQ(appStore.lastWorkspaceID(), "w3");
        EXPECT_EQ(appStore.lastGroupID(), "w3-personal");
        // Each room is left by the move that follows the one that joined it.
        Strings rooms;
        for (const auto& call : store.calls) {
            if (call.starts_with("join") || call.starts_with("leave")) rooms.push_back(call);
        }
        // Room moves are not skipped or interleaved, even when joining the second takes 900 ms: it
        // is joined, left, and only then is the third joined.
        EXPECT_EQ(rooms, (Strings{"leave w1", "join w2", "leave w2", "join w3"}));
        // Only the last pick opens a conversation.
        EXPECT_EQ(std::count_if(store.calls.begin(), store.calls.end(), [](const auto& c) { return c.starts_with("conversation"); }), 1);
        EXPECT_EQ(store.calls.back().starts_with("conversation w3"), true) << store.calls.back();
        EXPECT_FALSE(view->isSwitchingWorkspace());
    }
}

TEST_F(CaptureSettingsViewTest, AChannelPickedWhileASwitchLoadsIsKept) {
    store.delays["groups w3"] = 500ms;
    auto switching = view->selectWorkspace(*store.workspace("w3"));
    // 100 of the 500 ms have passed, so the groups are still on their way.
    clock.advance(100ms);
    QApplication::processEvents();
    // The room has moved; the channels are still loading when the user's pick arrives.
    EXPECT_EQ(appStore.lastWorkspaceID(), "w3");
    view->selectGroup(memoryGroups("w3").team);
    finish(std::move(switching));
    EXPECT_EQ(appStore.lastGroupID(), "w3-team");
    // The user's own pick takes the place of the switch's, so the switch neither falls back to the
    // personal channel nor opens a conversation for it.
    EXPECT_EQ(std::count_if(store.calls.begin(), store.calls.end(), [](const auto& c) { return c.starts_with("conversation"); }), 0);
}

// Refreshing loads the list of workspaces first and then the groups of the shown workspace alone.
// These are marked silent in the log, unlike the load that choosing a workspace makes.
TEST_F(CaptureSettingsViewTest, RefreshReloadsTheListAndTheShownWorkspacesChannelsQuietly) {
    finish(view->refreshDestination());
    EXPECT_EQ(store.calls, (Strings{"workspaces", "groups w1 silent"}));
}

TEST_F(CaptureSettingsViewTest, TheRepliesToggleWritesTheSetting) {
    auto* toggle = view->findChild<QCheckBox*>("ShowAIReplyCheckBox");
    // Clicks near the left edge, on the box itself, because a check box stretched wider than its
    // label may ignore a click in its middle. The box starts checked, so one click writes false.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(6, toggle->height() / 2));
    EXPECT_FALSE(settings.showAIReply());
}

}  // namespace
