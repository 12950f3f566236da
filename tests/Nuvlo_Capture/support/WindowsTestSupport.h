#pragma once

// What the tests of the application's windows share: a scripted workspace store whose actions
// take the time the test gives them on a manual clock, a recording hotkey service and analytics,
// light and dark palettes, and screenshots under the build folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QTemporaryDir>
#include <QWidget>

#include <boost/json/serialize.hpp>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Nuvlo_Capture/Windows/WindowStore.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloRuntime/ManualClock.h"
#include "PlatformGui/Hotkey/GlobalHotkey.h"

namespace nuvlo::capture::testing {

inline core::WorkspaceData workspace(const std::string& id, const std::string& name, std::optional<std::int64_t> members,
                                     std::optional<std::int64_t> removed = std::nullopt) {
    core::WorkspaceData data;
    data.workspaceID = id;
    data.name = name;
    data.memberNum = members;
    data.removedMemberNum = removed;
    data.userMemberInfo.memberID = "m-" + id;
    return data;
}

inline core::WorkspaceMemoryGroupsData memoryGroups(const std::string& workspaceID) {
    core::WorkspaceMemoryGroupsData groups;
    groups.team.groupID = workspaceID + "-team";
    groups.team.name = "Team captures";
    groups.personal.groupID = workspaceID + "-personal";
    groups.personal.name = "My captures";
    return groups;
}

inline core::UserInfo user(const std::string& name, std::optional<std::string> email = "ada@example.com") {
    core::UserInfo info;
    info.user.id = "u-1";
    info.user.name = name;
    info.user.email = std::move(email);
    return info;
}

class ScriptedStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A workspace store that writes down every action and takes, for each, the time the test set for
// it ("join w2": 300 ms) on the clock, so tests decide in which order overlapping actions end.
class FakeWindowStore final : public WindowStore {
public:
    explicit FakeWindowStore(runtime::ManualClock& clock) : clock_(clock) {}

    UserInfoState userInfoState = UserInfoState::loaded(std::nullopt);
    WorkspacesState workspacesState;
    std::map<std::string, MemoryGroupsState> groupsStates;
    // The groups a load of a workspace brings; a workspace not listed fails.
    std::map<std::string, core::WorkspaceMemoryGroupsData> groupsOnService;
    std::map<std::string, runtime::Duration> delays;
    std::vector<std::string> calls;
    std::optional<std::string> loginFailure;
    std::optional<core::UserInfo> userOnLogin;
    // When set, the login runs this browser sign-in (a real session with a stand-in browser) in
    // place of its scripted delay.
    auth::NuvloAuthHelper* browserSignIn = nullptr;
    bool conversationFails = false;
    std::optional<bool> loggedOutAsSandbox;

    void signIn(const core::UserInfo& info) {
        serviceSignedOut = false;
        userInfoState = UserInfoState::loaded(info);
        changed.notify();
    }
    void setWorkspaces(std::vector<core::WorkspaceData> items) {
        workspacesState = WorkspacesState::loaded({std::move(items), std::nullopt});
        changed.notify();
    }
    void setGroups(const std::string& workspaceID, MemoryGroupsState state) {
        groupsStates[workspaceID] = std::move(state);
        changed.notify();
    }

    UserInfoState userInfo() const override { return userInfoState; }
    WorkspacesState allWorkspaces() const override { return workspacesState; }
    std::optional<MemoryGroupsState> memoryGroups(const std::string& workspaceID) const override {
        const auto found = groupsStates.find(workspaceID);
        if (found == groupsStates.end()) return std::nullopt;
        return found->second;
    }
    runtime::Subscription subscribeChanges(std::function<void()> subscriber) override {
        return changed.subscribe(std::move(subscriber));
    }

    QCoro::Task<void> loginViaBrowser(std::string scheme) override {
        calls.push_back("login " + scheme);
        if (browserSignIn) {
            auto signingIn = browserSignIn->loginViaBrowser(scheme);
            (void)co_await std::move(signingIn);
        }
        co_await wait("login");
        if (loginFailure) throw ScriptedStoreError(*loginFailure);
        userInfoState = UserInfoState::loaded(userOnLogin.value_or(user("Ada")));
        changed.notify();
    }
    void cancelBrowserSignIn() override {
        calls.push_back("cancel login");
        if (browserSignIn) browserSignIn->cancel();
    }
    bool signedOutByService() const override { return serviceSignedOut; }
    // What the service's refusal of the sign-in leaves: signed out, and said why.
    void refuseSignIn() {
        serviceSignedOut = true;
        userInfoState = UserInfoState::loaded(std::nullopt);
        changed.notify();
    }
    bool serviceSignedOut = false;

    void logout(bool isSandbox) override {
        calls.push_back("logout");
        loggedOutAsSandbox = isSandbox;
        userInfoState = UserInfoState::loaded(std::nullopt);
        changed.notify();
    }
    QCoro::Task<void> loadWorkspaces(bool silent) override {
        calls.push_back(silent ? "workspaces silent" : "workspaces");
        co_await wait("workspaces");
    }
    QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent) override {
        calls.push_back("groups " + workspaceID + (silent ? " silent" : ""));
        auto& state = groupsStates[workspaceID];
        if (!silent) {
            state.setIsLoading();
            changed.notify();
        }
        co_await wait("groups " + workspaceID);
        const auto found = groupsOnService.find(workspaceID);
        if (found == groupsOnService.end()) groupsStates[workspaceID].setFailed(std::make_exception_ptr(ScriptedStoreError("no groups")));
        else groupsStates[workspaceID].setLoaded(found->second);
        changed.notify();
    }
    QCoro::Task<void> joinRoom(core::WorkspaceData workspace) override {
        calls.push_back("join " + workspace.workspaceID);
        co_await wait("join " + workspace.workspaceID);
    }
    QCoro::Task<void> leaveRoom(core::WorkspaceData workspace) override {
        calls.push_back("leave " + workspace.workspaceID);
        co_await wait("leave " + workspace.workspaceID);
    }
    QCoro::Task<void> restartAIConversation(std::string workspaceID, std::string memberID,
                                            std::vector<core::GroupData> groups) override {
        std::string call = "conversation " + workspaceID + " " + memberID;
        for (const auto& group : groups) call += " " + group.groupID;
        calls.push_back(call);
        co_await wait("conversation " + workspaceID);
        if (conversationFails) throw ScriptedStoreError("no conversation");
    }

    runtime::ChangeSignal changed;

private:
    QCoro::Task<void> wait(const std::string& action) {
        const auto found = delays.find(action);
        if (found != delays.end()) co_await runtime::sleepFor(clock_, found->second);
    }

    runtime::ManualClock& clock_;
};

// The session's hotkey service: what is grabbed now.
class RecordingHotkey final : public platformgui::GlobalHotkey {
public:
    std::optional<platformgui::HotkeyChord> grabbed;
    QString shortcutCommand;  // a session without global hotkeys names its command here
    void grab(const platformgui::HotkeyChord& chord) override { grabbed = chord; }
    QString desktopShortcutCommand() const override { return shortcutCommand; }
    void release() override { grabbed.reset(); }
    void setPressedHandler(std::function<void()>) override {}
};

// A shell whose windows stay as they are.
class IdleWindows final : public ShellWindows {
public:
    void open(std::string_view) override {}
    void closeWindows(const std::vector<std::string>&) override {}
    bool isApplicationActive() const override { return true; }
    void startCapture() override {}
};

class RecordingTelemetry final : public ShellTelemetry {
public:
    std::vector<std::string> events;
    void track(const std::string& event, const boost::json::object& payload) override {
        events.push_back(event + " " + boost::json::serialize(payload));
    }
    void identify(const std::string&, const std::optional<std::string>&, const std::string&) override {}
    void setCrashReportUser(const std::optional<std::string>&) override {}
};

inline QPalette windowsPalette(bool dark) {
    QPalette palette;
    const QColor window = dark ? QColor(40, 40, 42) : QColor(238, 238, 240);
    const QColor text = dark ? QColor(245, 245, 245) : QColor(20, 20, 20);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Button, dark ? QColor(64, 64, 66) : QColor(250, 250, 250));
        palette.setColor(group, QPalette::Base, dark ? QColor(28, 28, 30) : QColor(255, 255, 255));
        palette.setColor(group, QPalette::AlternateBase, dark ? QColor(36, 36, 38) : QColor(246, 246, 248));
        palette.setColor(group, QPalette::Highlight, dark ? QColor(10, 132, 255) : QColor(0, 122, 255));
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, dark ? QColor(64, 156, 255) : QColor(0, 102, 214));
        palette.setColor(group, QPalette::PlaceholderText, dark ? QColor(140, 140, 145) : QColor(140, 140, 145));
    }
    return palette;
}

// Writes <build>/screenshots/Nuvlo_Capture/<name>.png.
inline void saveScreenshot(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture");
    QDir().mkpath(folder);
    const QImage image = widget->grab().toImage();
    ASSERT_TRUE(image.save(folder + "/" + name + ".png")) << name.toStdString();
}

}  // namespace nuvlo::capture::testing
