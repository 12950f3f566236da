// The application object in this process, on the test X display: the menu's Quit ends the event
// loop with status 0 (the program's exit status), and the application is torn down cleanly
// right after, with its start-up still talking to the service.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <cstdlib>

#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"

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
    application.reset();
}

}  // namespace
