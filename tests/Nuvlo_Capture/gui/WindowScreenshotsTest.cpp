// Every window of the application in the light and the dark palette, written as screenshots for
// people to look at, with the checks a look would make: nothing is cut off and the texts read.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

#include "Nuvlo_Capture/App/WindowManager.h"
#include "Nuvlo_Capture/Windows/OnboardingView.h"
#include "Nuvlo_Capture/Windows/SettingsWindow.h"
#include "Nuvlo_Capture/Windows/WindowBuilders.h"
#include "Nuvlo_Capture/support/WindowsFixture.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Style/Environment.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
using namespace std::chrono_literals;

class WindowScreenshotsTest : public ::testing::TestWithParam<bool>, public WindowsFixture {
protected:
    void SetUp() override {
        QApplication::setPalette(windowsPalette(dark()));
        store.setWorkspaces({workspace("w1", "Nuvlo Team", 3), workspace("w2", "Side project", 1)});
        store.setGroups("w1", WindowStore::MemoryGroupsState::loaded(memoryGroups("w1")));
        appStore.setLastWorkspaceID("w1");
        appStore.setLastGroupID("w1-team");
    }
    void TearDown() override { QApplication::setPalette(windowsPalette(false)); }

    bool dark() const { return GetParam(); }
    QString name(const QString& window) const { return window + (dark() ? "-dark" : "-light"); }

    // A window as the window manager frames it.
    std::unique_ptr<QWidget> framed(QWidget* content, int width, int height) {
        auto window = std::make_unique<QWidget>();
        orvane::ui::setEnvironment<orvane::ui::AnimationClockKey>(window.get(), &clock);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window->resize(width, height);
        window->show();
        QApplication::processEvents();
        return window;
    }
    void settle() {
        for (int step = 0; step < 40; ++step) {
            clock.advance(100ms);
            QApplication::processEvents();
        }
    }
};

TEST_P(WindowScreenshotsTest, Onboarding) {
    auto window = framed(makeOnboardingView(WindowManager::SharedObjects{}, dependencies()), 800, 500);
    settle();
    saveScreenshot(window.get(), name("onboarding-sign-in"));
    // The cover's window is a neutral one: none of the red, amber and green buttons of another
    // system's title bars.
    const QImage signIn = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (const QColor foreign : {QColor(0xF87171), QColor(0xFBBF24), QColor(0x34D399)}) {
        int near = 0;
        for (int y = 0; y < signIn.height(); ++y) {
            for (int x = 0; x < signIn.width(); ++x) {
                const QColor pixel = signIn.pixelColor(x, y);
                if (std::abs(pixel.red() - foreign.red()) + std::abs(pixel.green() - foreign.green()) +
                        std::abs(pixel.blue() - foreign.blue()) < 30) {
                    ++near;
                }
            }
        }
        EXPECT_EQ(near, 0) << foreign.name().toStdString();
    }
    // Waiting on the browser: the spinner, where the user goes on, and the way to call it off.
    store.delays["login"] = 1h;
    auto* view = window->findChild<OnboardingView*>();
    ASSERT_NE(view, nullptr);
    view->loginButton()->press();
    settle();
    // Off the spinner's whole turns, where its arc is at its shortest.
    clock.advance(300ms);
    QApplication::processEvents();
    ASSERT_TRUE(view->cancelSignInButton()->isVisible());
    saveScreenshot(window.get(), name("onboarding-signing-in"));
    clock.advance(1h);  // the sign-in ends, not left waiting past the test
    QApplication::processEvents();
    store.signIn(user("Ada Lovelace"));
    settle();
    saveScreenshot(window.get(), name("onboarding-welcome"));
}

TEST_P(WindowScreenshotsTest, PermissionRequest) {
    screenReadable = true;
    auto window = framed(makePermissionRequestView(WindowManager::SharedObjects{}, dependencies()), 350, 400);
    settle();
    saveScreenshot(window.get(), name("permission-request"));
    // Everything fits the window's fixed size.
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->isVisible()) {
            EXPECT_LE(label->mapTo(window.get(), QPoint(0, label->height())).y(), 400) << label->text().toStdString();
        }
    }
}

TEST_P(WindowScreenshotsTest, Settings) {
    store.signIn(user("Ada Lovelace", "ada.lovelace@analytical.example"));
    SettingsWindow window(dependencies());
    orvane::ui::setEnvironment<orvane::ui::AnimationClockKey>(&window, &clock);
    window.show(SettingsRoute::general);
    for (const auto& [route, file] : std::vector<std::pair<SettingsRoute, QString>>{{SettingsRoute::general, "settings-general"},
                                                                                   {SettingsRoute::capture, "settings-capture"},
                                                                                   {SettingsRoute::account, "settings-account"},
                                                                                   {SettingsRoute::about, "settings-about"}}) {
        window.select(route);
        settle();
        saveScreenshot(&window, name(file));
    }
    store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
    store.changed.notify();
    window.select(SettingsRoute::capture);
    settle();
    saveScreenshot(&window, name("settings-capture-signed-out"));
}

INSTANTIATE_TEST_SUITE_P(Appearances, WindowScreenshotsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
