#pragma once

// Every dependency of the application's windows, as fakes over temporary settings, for the tests
// that build whole windows.

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellWindows.h"
#include "Nuvlo_Capture/Updates/UpdateChecker.h"
#include "Nuvlo_Capture/Windows/WindowDependencies.h"
#include "Nuvlo_Capture/support/WindowsTestSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Updates/UpdateFeedSource.h"

namespace nuvlo::capture::testing {

class EmptyFeed final : public platform::UpdateFeedSource {
public:
    QCoro::Task<QByteArray> fetch(QUrl) override { co_return QByteArray(); }
};

struct WindowsFixture {
    QTemporaryDir folder;
    platform::UserDefaults defaults{folder.path().toStdString()};
    AppStore appStore{&defaults};
    AppSettings settings{defaults};
    runtime::ManualClock clock;
    FakeWindowStore store{clock};
    bool screenReadable = false;
    bool notificationsAvailable = false;
    int screenChecks = 0;
    PermissionStore permissions{{[this] {
                                     ++screenChecks;
                                     return screenReadable;
                                 },
                                 [this]() -> QCoro::Task<bool> { co_return notificationsAvailable; }}};
    RecordingTelemetry telemetry;
    RecordingHotkey hotkey;
    IdleWindows shellWindows;
    ShellDelegate delegate{{settings, hotkey, permissions, shellWindows, telemetry, "app.nuvlo.test", {}, {}, {}, {}, {}, {}}};
    EmptyFeed feed;
    UpdateChecker updateChecker{UpdateCheckerConfiguration{}, clock, feed, [](const QUrl&) { return true; }};
    std::vector<AppWindow> opened;
    std::vector<QUrl> openedLinks;

    WindowDependencies dependencies(std::string applicationID = "app.nuvlo.Capture") {
        return WindowDependencies{store,
                                  appStore,
                                  settings,
                                  permissions,
                                  telemetry,
                                  delegate,
                                  &updateChecker,
                                  {"app.nuvlo.CaptureTest", "Nuvlo Capture", "/usr/bin/nuvlo-capture", {}},
                                  std::move(applicationID),
                                  {QStringLiteral("Nuvlo Capture"), QStringLiteral("1.2"), QStringLiteral("45"), {}},
                                  QUrl(QStringLiteral("https://nuvlo.example")),
                                  [this](AppWindow window) { opened.push_back(window); },
                                  [this](const QUrl& link) { openedLinks.push_back(link); }};
    }
};

}  // namespace nuvlo::capture::testing
