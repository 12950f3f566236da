#include <gtest/gtest.h>

#include <QCoreApplication>

#include <boost/json/serialize.hpp>

#include <filesystem>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellTelemetry.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/PlatformGuiError.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::capture;
using nuvlo::platformgui::HotkeyChord;
using nuvlo::platformgui::PlatformGuiError;

// A session's hotkey service: what is grabbed now, and chords another program holds.
class FakeHotkey final : public nuvlo::platformgui::GlobalHotkey {
public:
    std::optional<HotkeyChord> grabbed;
    std::vector<HotkeyChord> takenByOthers;
    std::function<void()> handler;
    int grabs = 0;
    void grab(const HotkeyChord& chord) override {
        ++grabs;
        grabbed.reset();
        for (const auto& taken : takenByOthers) {
            if (taken == chord) throw PlatformGuiError(PlatformGuiError::Code::hotkeyTaken, "Another program already uses this key combination");
        }
        grabbed = chord;
    }
    void release() override { grabbed.reset(); }
    void setPressedHandler(std::function<void()> h) override { handler = std::move(h); }
};

class FakeWindows final : public ShellWindows {
public:
    std::vector<std::string> opened;
    int captures = 0;
    void open(std::string_view id) override { opened.emplace_back(id); }
    void closeWindows(const std::vector<std::string>&) override {}
    bool isApplicationActive() const override { return true; }
    void startCapture() override { ++captures; }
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

struct ShellDelegateTest : ::testing::Test {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / ("shell-delegate-" + std::to_string(::getpid()));
    nuvlo::platform::UserDefaults defaults{directory};
    AppSettings settings{defaults};
    FakeHotkey hotkey;
    bool screenReadable = false;
    PermissionStore permissions{{[this] { return screenReadable; }, {}}};
    FakeWindows windows;
    RecordingTelemetry telemetry;
    std::vector<QUrl> opened;
    std::vector<std::string> problems;
    int keydowns = 0;
    ShellDelegate delegate{{settings, hotkey, permissions, windows, telemetry, "app.nuvlo.test", [this](const QUrl& url) { opened.push_back(url); },
                            [this](const std::string& problem) { problems.push_back(problem); }, [this] { ++keydowns; }, {}, {}, {}}};

    ~ShellDelegateTest() override { std::filesystem::remove_all(directory); }
};

const HotkeyChord kDefaultChord{'a', Qt::MetaModifier | Qt::ShiftModifier};
const HotkeyChord kControlAltK{'k', Qt::ControlModifier | Qt::AltModifier};

TEST_F(ShellDelegateTest, TheHotkeyFollowsTheRecorder) {
    delegate.launch(nullptr);
    EXPECT_EQ(hotkey.grabbed, kDefaultChord);  // first run: Super+Shift+A
    hotkey.handler();
    EXPECT_EQ(keydowns, 1);

    // Recording pauses it; cancelling brings the same chord back.
    delegate.hotkeyWillBeginChange();
    EXPECT_EQ(hotkey.grabbed, std::nullopt);
    delegate.hotkeyWillCancelChange();
    EXPECT_EQ(hotkey.grabbed, kDefaultChord);

    // Applying a new chord replaces the old one.
    delegate.hotkeyWillBeginChange();
    settings.setCaptureHotkey({HotkeyValue::kControl | HotkeyValue::kOption, "k"});
    delegate.hotkeyDidChange();
    EXPECT_EQ(hotkey.grabbed, kControlAltK);
    EXPECT_TRUE(delegate.isHotkeyActive());

    // A stored character that names no key grabs A with the stored modifiers.
    defaults.setString("captureHotkey", "262144__\x1b");
    delegate.registerCaptureHotkey();
    EXPECT_EQ(hotkey.grabbed, (HotkeyChord{'a', Qt::ControlModifier}));
    EXPECT_TRUE(problems.empty());
}

TEST_F(ShellDelegateTest, AHotkeyAnotherProgramHoldsIsReportedNotIgnored) {
    hotkey.takenByOthers = {kDefaultChord};
    delegate.launch(nullptr);
    EXPECT_EQ(problems, std::vector<std::string>{"Another program already uses this key combination"});
    EXPECT_FALSE(delegate.isHotkeyActive());
    // Pausing and resuming nothing does nothing.
    const int grabs = hotkey.grabs;
    delegate.hotkeyWillBeginChange();
    delegate.hotkeyWillCancelChange();
    EXPECT_EQ(hotkey.grabs, grabs);

    // A free chord applied later works.
    settings.setCaptureHotkey({HotkeyValue::kControl | HotkeyValue::kOption, "k"});
    delegate.hotkeyDidChange();
    EXPECT_EQ(hotkey.grabbed, kControlAltK);
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(ShellDelegateTest, ANotificationOpensOnlyAWebApplicationLink) {
    const std::pair<std::map<std::string, std::string>, bool> cases[] = {
        {{{"link", "https://app.nuvlo.test/workspace/w/view/g?v=masonry"}}, true},
        {{{"link", "http://APP.nuvlo.test/post/1"}}, true},
        {{}, false},                                                       // a failure notification has no link
        {{{"link", "file:///etc/passwd"}}, false},
        {{{"link", "javascript:alert(1)"}}, false},
        {{{"link", "https://evil.example/app.nuvlo.test"}}, false},
        {{{"link", "https://app.nuvlo.test.evil.example/"}}, false},
        {{{"link", "https://user@app.nuvlo.test/"}}, false},
        {{{"link", "https://app.nuvlo.test:444/"}}, false},
        {{{"link", "not a url at all"}}, false},
    };
    for (const auto& [userInfo, opens] : cases) {
        opened.clear();
        delegate.notificationActivated(userInfo);
        EXPECT_EQ(opened.size(), opens ? 1u : 0u) << (userInfo.empty() ? "" : userInfo.begin()->second);
    }
    EXPECT_TRUE(ShellDelegate::openableLink({{"link", "https://127.0.0.1:8443/x"}}, "127.0.0.1:8443"));
    EXPECT_FALSE(ShellDelegate::openableLink({{"link", "https://127.0.0.1/x"}}, "127.0.0.1:8443"));
}

TEST_F(ShellDelegateTest, MenuCaptureIsTrackedAndNeedsTheScreen) {
    TrayMenuActions actions = delegate.menuActions();
    actions.capture();
    EXPECT_EQ(windows.opened, std::vector<std::string>{"permissionRequest"});
    EXPECT_EQ(telemetry.events, std::vector<std::string>{R"(START_CAPTURE {"username":"unknown","source":"mouseClick"})"});

    screenReadable = true;
    nuvlo::testing::runTask(permissions.refresh());
    telemetry.setUsername("Ada");
    actions.capture();
    EXPECT_EQ(windows.captures, 0);  // after the menu has closed
    QCoreApplication::processEvents();
    EXPECT_EQ(windows.captures, 1);

    actions.openCaptureQueue();
    EXPECT_EQ(windows.opened.back(), "aiSession");
    EXPECT_EQ(telemetry.events.back(), R"(OPEN_AI_REPLIES {"username":"Ada"})");
    actions.login();
    EXPECT_EQ(windows.opened.back(), "onboarding");
}

}  // namespace
