#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

#include "Nuvlo_Capture/Windows/PermissionRequestView.h"
#include "Nuvlo_Capture/Windows/WindowBuilders.h"
#include "Nuvlo_Capture/support/WindowsFixture.h"
#include "OrvaneUI/Buttons/ToggleButton.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;

class PermissionRequestViewTest : public ::testing::Test, public WindowsFixture {
protected:
    void SetUp() override {
        view.reset(static_cast<PermissionRequestView*>(makePermissionRequestView(WindowManager::SharedObjects{}, dependencies())));
        view->resize(350, 400);
    }
    bool switchOn(const char* name) const { return view->findChild<orvane::ui::ToggleButton*>(name)->localIsOn(); }
    bool fixShown(const char* name) const { return view->findChild<QLabel*>(name)->isVisible(); }

    std::unique_ptr<PermissionRequestView> view;
};

TEST_F(PermissionRequestViewTest, ShowsWhatTheSessionAllowsAndHowToFixTheRest) {
    struct Case {
        bool screen;
        bool notifications;
    };
    for (const auto& [screen, notifications] : std::vector<Case>{{false, false}, {true, false}, {true, true}, {false, true}}) {
        SCOPED_TRACE(std::to_string(screen) + std::to_string(notifications));
        screenReadable = screen;
        notificationsAvailable = notifications;
        view->hide();
        view->show();  // every showing reads the session again
        QApplication::processEvents();
        EXPECT_EQ(switchOn("ScreenRecordingToggle"), screen);
        EXPECT_EQ(switchOn("NotificationsToggle"), notifications);
        EXPECT_EQ(fixShown("ScreenRecordingFix"), !screen);
        EXPECT_EQ(fixShown("NotificationsFix"), !notifications);
    }
}

TEST_F(PermissionRequestViewTest, ComingBackToTheProgramReadsThePermissionsAgain) {
    view->show();
    QApplication::processEvents();
    const int shown = view->refreshCount();
    EXPECT_EQ(shown, 1);
    screenReadable = true;
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    QApplication::processEvents();
    EXPECT_EQ(view->refreshCount(), shown + 1);
    EXPECT_TRUE(switchOn("ScreenRecordingToggle"));

    // Flipping the switch asks again and shows what the store then holds.
    screenReadable = false;
    permissions.isScreenRecordingPermissionAllowed.set(false);
    QTest::mouseClick(view->findChild<orvane::ui::ToggleButton*>("ScreenRecordingToggle")->control(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(switchOn("ScreenRecordingToggle"));
    EXPECT_FALSE(permissions.isFirstRequestScreenRecordingPermission());
}

}  // namespace
