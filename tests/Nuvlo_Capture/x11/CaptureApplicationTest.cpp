// The application object in this process, on the test X display: the menu's Quit ends the event
// loop with status 0 (the program's exit status), and the application is torn down cleanly
// right after.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdlib>

#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "NuvloStore/Store/NuvloStore.h"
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

}  // namespace
