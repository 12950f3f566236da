// The application object in this process, on the test X display: the menu's Quit ends the event
// loop with status 0 (the program's exit status), and the application is torn down cleanly
// right after.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/NuvloStoreError.h"
#include "support/CapturingSink.h"
#include "support/KeptSignIn.h"
#include "support/RunTask.h"

namespace {

TEST(CaptureApplication, QuitFromTheMenuEndsTheEventLoopWithStatusZero) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    bool ready = false;
    QObject::connect(application.get(), &nuvlo::capture::CaptureApplication::ready, [&] { ready = true; });
    application->start();
    EXPECT_TRUE(ready);
    EXPECT_TRUE(application->isHotkeyActive());

    QAction* quit = application->trayMenu().menu()->findChild<QAction*>("StatusBarMenu-QuitButton");
    ASSERT_NE(quit, nullptr);
    QTimer::singleShot(0, quit, &QAction::trigger);
    // A second Quit while the loop is ending changes nothing.
    QTimer::singleShot(0, quit, &QAction::trigger);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    // The program ends its process here; this test process goes on running events, so the
    // start-up (keyring, service) must be over before the objects it answers to are gone.
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled) << "session tasks " << application->session().runningTasks();
    application.reset();
}

TEST(CaptureApplication, TheMenuShowsTheHotkeyHeldNow) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    ASSERT_TRUE(nuvlo::testing::keepSignIn(true));
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    application->start();
    ASSERT_TRUE(application->isHotkeyActive());
    QMenu* menu = application->trayMenu().menu();
    auto captureShortcut = [&] {
        QAction* capture = menu->findChild<QAction*>("StatusBarMenu-CaptureButton");
        return capture ? capture->shortcut().toString(QKeySequence::PortableText) : QStringLiteral("(no capture item)");
    };
    // Loaded, so no change of the store rebuilds the menu for the hotkey's sake.
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return !application->session().isLoading() && captureShortcut() == "Meta+Shift+A"; },
                                          std::chrono::seconds(10)))
        << captureShortcut().toStdString();
    QTest::qWait(200);

    // A new hotkey shows at once, without waiting for some change of the store.
    const nuvlo::capture::HotkeyValue before = application->settings().captureHotkey();
    application->settings().setCaptureHotkey({nuvlo::capture::HotkeyValue::kControl | nuvlo::capture::HotkeyValue::kShift, "9"});
    application->delegate().hotkeyDidChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut() == "Ctrl+Shift+9"; }, std::chrono::seconds(2)))
        << captureShortcut().toStdString();

    // While the recorder is open no hotkey is held, and none is shown.
    application->delegate().hotkeyWillBeginChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut().isEmpty(); }, std::chrono::seconds(2)))
        << captureShortcut().toStdString();
    application->delegate().hotkeyWillCancelChange();
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return captureShortcut() == "Ctrl+Shift+9"; }, std::chrono::seconds(2)));

    application->settings().setCaptureHotkey(before);
    application->delegate().hotkeyDidChange();
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled);
    application.reset();
}

// A failure the store publishes is written to the program's log (standard error), never to
// standard output.
TEST(CaptureApplication, AStoreErrorGoesToTheLogAndNothingToStandardOutput) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "the application needs the test X display";
    auto application = std::make_unique<nuvlo::capture::CaptureApplication>();
    application->start();
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    nuvlo::runtime::addLogSink(sink);
    ::testing::internal::CaptureStdout();
    application->nuvloStore().error.set(nuvlo::store::NuvloStoreError::invalidWorkspaceID("w-gone"));
    const std::string written = ::testing::internal::GetCapturedStdout();
    nuvlo::runtime::removeLogSink(sink);
    EXPECT_EQ(written, "");
    const auto records = sink->records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const nuvlo::testing::CapturingSink::Record& record) {
        return record.level == spdlog::level::err && record.logger == "NuvloCapture" && record.text.find("NuvloStore error") != std::string::npos;
    })) << records.size() << " records";
    const bool settled = nuvlo::testing::waitUntil(
        [&] { return application->session().runningTasks() == 0 && !application->nuvloStore().hasRunningTasks(); }, std::chrono::seconds(30));
    EXPECT_TRUE(settled);
    application.reset();
}

}  // namespace
