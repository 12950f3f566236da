#include <gtest/gtest.h>

#include <QTest>

#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/App/WindowManager.h"

namespace {

using nuvlo::capture::AppWindow;
using nuvlo::capture::WindowManager;

TEST(AppWindowRawValues, RoundTripAndNothingElse) {
    for (const AppWindow window : {AppWindow::post, AppWindow::permissionRequest, AppWindow::onboarding,
                                   AppWindow::sendingQueue, AppWindow::captureOverlay, AppWindow::aiSession}) {
        EXPECT_EQ(nuvlo::capture::appWindowFromRawValue(nuvlo::capture::rawValue(window)), window);
    }
    EXPECT_EQ(nuvlo::capture::rawValue(AppWindow::permissionRequest), "permissionRequest");
    EXPECT_FALSE(nuvlo::capture::appWindowFromRawValue("AISession").has_value());
    EXPECT_FALSE(nuvlo::capture::appWindowFromRawValue("").has_value());
}

TEST(WindowManagerTest, AWindowIsBuiltOnceAndShownAgainAfterClosing) {
    WindowManager manager;
    int built = 0;
    manager.contentBuilder = [&](AppWindow window, const WindowManager::SharedObjects& shared) -> QWidget* {
        ++built;
        EXPECT_EQ(shared.windowManager, &manager);
        return new QLabel(QString::fromUtf8(nuvlo::capture::rawValue(window).data()));
    };
    manager.open(AppWindow::aiSession);
    QWidget* first = manager.window(AppWindow::aiSession);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), "Nuvlo Capture");
    EXPECT_EQ(first->size(), QSize(480, 700));
    // The conversation grows with the window, down to what its rows need.
    EXPECT_EQ(first->minimumSize(), QSize(380, 420));
    EXPECT_NE(first->minimumSize(), first->maximumSize());
    manager.open(AppWindow::aiSession);
    EXPECT_EQ(manager.window(AppWindow::aiSession), first);
    first->close();
    EXPECT_FALSE(first->isVisible());
    manager.open(AppWindow::aiSession);
    EXPECT_EQ(manager.window(AppWindow::aiSession), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(built, 1);
}

TEST(WindowManagerTest, AWindowTallerThanTheWorkAreaShrinksToIt) {
    struct Case {
        QSize wanted;
        QRect workArea;
        QSize fitted;
    };
    const int titleBar = WindowManager::kTitleBarAllowance;
    for (const auto& [wanted, workArea, fitted] : {
             Case{{480, 700}, {0, 0, 1920, 1080}, {480, 700}},              // fits
             Case{{480, 700}, {0, 0, 1280, 720}, {480, 720 - titleBar}},    // 1080 pixels at 150%
             Case{{480, 700}, {0, 30, 1366, 738}, {480, 738 - titleBar}},   // 768 with a panel
             Case{{800, 500}, {0, 0, 640, 480}, {640, 480 - titleBar}},     // both ways
             Case{{480, 700}, {}, {480, 700}},                              // no screen known
         }) {
        EXPECT_EQ(WindowManager::fittedWindowSize(wanted, workArea), fitted) << workArea.width() << "x" << workArea.height();
    }
}

TEST(WindowManagerTest, WindowStylesFollowTheirRole) {
    WindowManager manager;
    manager.open(AppWindow::permissionRequest);
    QWidget* permission = manager.window(AppWindow::permissionRequest);
    ASSERT_NE(permission, nullptr);
    EXPECT_EQ(permission->size(), QSize(350, 400));
    EXPECT_TRUE(permission->windowFlags().testFlag(Qt::WindowCloseButtonHint)) << "the permission window can be closed";
    EXPECT_FALSE(permission->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(permission->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    manager.open(AppWindow::onboarding);
    QWidget* onboarding = manager.window(AppWindow::onboarding);
    ASSERT_NE(onboarding, nullptr);
    EXPECT_EQ(onboarding->windowTitle(), "Welcome to Nuvlo Capture");
    EXPECT_EQ(onboarding->size(), QSize(800, 500));
    EXPECT_TRUE(onboarding->windowFlags().testFlag(Qt::WindowCloseButtonHint));
}

TEST(WindowManagerTest, DialogsCloseOnEscapeAndCtrlWAndComeBackUnminimised) {
    WindowManager manager;
    for (const AppWindow window : {AppWindow::onboarding, AppWindow::permissionRequest}) {
        for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            SCOPED_TRACE(rawValue(window).data() + std::string(" ") + keys.toString().toStdString());
            manager.open(window);
            QWidget* frame = manager.window(window);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
            frame->activateWindow();
            QTest::keySequence(frame, keys);
            EXPECT_FALSE(frame->isVisible());
        }
    }
    // A minimised window asked for again is shown as a window, not left in the panel.
    manager.open(AppWindow::aiSession);
    QWidget* session = manager.window(AppWindow::aiSession);
    ASSERT_NE(session, nullptr);
    session->showMinimized();
    manager.open(AppWindow::aiSession);
    EXPECT_FALSE(session->windowState().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(session->isVisible());
}

TEST(WindowManagerTest, IdentifiersWithoutAWindowOpenNothing) {
    WindowManager manager;
    const auto before = QApplication::topLevelWidgets().size();
    for (const AppWindow window : {AppWindow::post, AppWindow::sendingQueue, AppWindow::captureOverlay}) {
        manager.open(window);
        EXPECT_TRUE(manager.hasEntry(window));
        EXPECT_EQ(manager.window(window), nullptr);
    }
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
}

TEST(WindowManagerTest, AWindowDestroyedOnCloseIsBuiltAnew) {
    WindowManager manager;
    manager.open(AppWindow::aiSession);
    QWidget* first = manager.window(AppWindow::aiSession);
    ASSERT_NE(first, nullptr);
    first->setAttribute(Qt::WA_DeleteOnClose);
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(manager.hasEntry(AppWindow::aiSession));
    manager.open(AppWindow::aiSession);
    EXPECT_NE(manager.window(AppWindow::aiSession), nullptr);
}

TEST(WindowHelpers, ClosingKeepsTheGivenTitlesExactlyAndSkipsUnnamedWindows) {
    const auto make = [](const char* name, const char* title) {
        auto window = std::make_unique<QWidget>();
        window->setObjectName(name);
        window->setWindowTitle(title);
        window->show();
        return window;
    };
    auto onboarding = make("onboarding", "Welcome to Nuvlo Capture");
    auto lowerCase = make("other", "onboarding");
    auto session = make("aiSession", "Nuvlo Capture");
    auto overlay = make("", "Overlay");  // no identifier: never closed here
    auto hidden = make("hidden", "Hidden");
    hidden->hide();
    auto noFocus = make("card", "Card");
    noFocus->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    noFocus->show();

    nuvlo::capture::closeWindows({"Welcome to Nuvlo Capture"});
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_FALSE(lowerCase->isVisible());
    EXPECT_FALSE(session->isVisible());
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(noFocus->isVisible());

    nuvlo::capture::closeWindows({});
    EXPECT_FALSE(onboarding->isVisible());
    EXPECT_TRUE(overlay->isVisible());

    const std::vector<QWidget*> windows{onboarding.get(), session.get(), lowerCase.get()};
    EXPECT_EQ(nuvlo::capture::windowsNotTitled(windows, {"Welcome to Nuvlo Capture", "Nuvlo Capture"}),
              std::vector<QWidget*>{lowerCase.get()});
}

}  // namespace
