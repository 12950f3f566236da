#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPixmap>

#include <filesystem>

#include "NuvloRuntime/ManualClock.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/TrayController.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "Nuvlo_Capture/ShellFakes.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/Tray/Tray.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;

class RecordingTray final : public nuvlo::platformgui::Tray {
public:
    qint64 iconKey = 0;
    QMenu* menu = nullptr;
    bool isAvailable() const override { return false; }
    void show(const QIcon& icon, const QString&, QMenu* shown) override {
        iconKey = icon.cacheKey();
        menu = shown;
    }
    void hide() override {}
};

QIcon solid(Qt::GlobalColor color) {
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

QStringList texts(const QMenu& menu) {
    QStringList result;
    for (const QAction* action : menu.actions()) result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(TrayController, ChangesAreShownOnceANewTurnWithOneSubscriptionForTheRun) {
    const auto directory = std::filesystem::temp_directory_path() / ("tray-controller-" + std::to_string(::getpid()));
    nuvlo::platform::UserDefaults defaults(directory);
    AppSettings settings(defaults);
    FakeStore store;
    FakeWindows windows;
    RecordingTelemetry telemetry;
    PermissionStore permissions({[] { return true; }, {}});
    nuvlo::runtime::ManualClock clock;
    ShellSession session({store, settings, permissions, windows, telemetry, clock, "agent", "app"});
    TrayMenu menu({});
    RecordingTray tray;
    const QIcon normal = solid(Qt::black), loading = solid(Qt::gray);
    TrayController controller(store, session, settings, menu, tray, {normal, loading});

    controller.start();
    controller.start();  // a second start subscribes nothing more
    EXPECT_EQ(store.changed.subscriberCount(), 1u);
    EXPECT_EQ(tray.menu, menu.menu());
    EXPECT_EQ(tray.iconKey, loading.cacheKey());
    EXPECT_EQ(texts(*menu.menu()), (QStringList{"Login", "-", "Quit"}));

    // Signed in with everything loaded; many announcements, one rebuild after they are stored.
    const int before = controller.rebuilds();
    store.user.set(FakeStore::UserInfoState::loaded(user("u-1", "Ada")));
    store.workspacesState = FakeStore::WorkspacesState::loaded({{workspace("w-a")}, std::nullopt});
    store.groups["w-a"] = FakeStore::MemoryGroupsState::loaded(memoryGroups("w-a"));
    settings.setLastWorkspaceID("w-a");
    for (int i = 0; i < 10; ++i) store.changed.notify();
    EXPECT_EQ(controller.rebuilds(), before);
    settle();
    EXPECT_EQ(controller.rebuilds(), before + 1);
    EXPECT_EQ(store.changed.subscriberCount(), 1u);
    EXPECT_EQ(tray.iconKey, normal.cacheKey());
    EXPECT_EQ(texts(*menu.menu()), (QStringList{"Capture ", "Capture queue", "Settings", "-", "Quit"}));

    // A new hotkey and an update notice, without a store change.
    settings.setCaptureHotkey({HotkeyValue::kControl | HotkeyValue::kOption, "k"});
    controller.setShowingUpdate(true);
    settle();
    EXPECT_EQ(texts(*menu.menu()).first(), "A new version is available: update now");
    EXPECT_EQ(menu.menu()->findChild<QAction*>("StatusBarMenu-CaptureButton")->shortcut(), QKeySequence("Ctrl+Alt+K"));
    std::filesystem::remove_all(directory);
}

}  // namespace
