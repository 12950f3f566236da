#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <map>
#include <memory>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"
#include "Nuvlo_Capture/Windows/OnboardingView.h"
#include "Nuvlo_Capture/Windows/WindowBuilders.h"
#include "Nuvlo_Capture/support/WindowsFixture.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "OrvaneUI/Style/Animation.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Style/Contrast.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
using namespace std::chrono_literals;

class OnboardingViewTest : public ::testing::Test, public WindowsFixture {
protected:
    void SetUp() override { build(); }
    void TearDown() override { host.reset(); }

    void build() {
        host = std::make_unique<QWidget>();
        host->resize(800, 500);
        orvane::ui::setEnvironment<orvane::ui::AnimationClockKey>(host.get(), &clock);
        view = static_cast<OnboardingView*>(makeOnboardingView(WindowManager::SharedObjects{}, dependencies()));
        view->setParent(host.get());
        view->resize(800, 500);
        host->show();
        QApplication::processEvents();
    }
    void clickLogin() {
        QTest::mouseClick(view->loginButton()->body(), Qt::LeftButton, {}, QPoint(4, 4));
        QApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by) {
        for (auto step = 0ms; step < by; step += 100ms) {
            clock.advance(100ms);
            QApplication::processEvents();
        }
    }

    std::unique_ptr<QWidget> host;
    OnboardingView* view = nullptr;
};

TEST_F(OnboardingViewTest, SigningInShowsTheWelcomePageAndTheHintStaysHidden) {
    store.delays["login"] = 3s;
    EXPECT_FALSE(view->isShowingWelcome());
    clickLogin();
    EXPECT_EQ(store.calls, std::vector<std::string>{"login NuvloCapture"});
    EXPECT_TRUE(view->loginButton()->isRunning());
    EXPECT_TRUE(view->isShowingSignInStatus()) << "the page says the sign-in goes on in the browser";
    clickLogin();  // a second click while signing in does nothing
    EXPECT_EQ(store.calls.size(), 1u);
    advance(3200ms);
    EXPECT_TRUE(view->isShowingWelcome());
    EXPECT_EQ(telemetry.events, std::vector<std::string>{R"(LOG_IN {"username":"unknown"})"});
    advance(20s);
    EXPECT_FALSE(view->isShowingRestartHint());
}

TEST_F(OnboardingViewTest, AFailedSignInAlertsAndTheHintComesAfterTwentySeconds) {
    store.loginFailure = "The browser sign-in was cancelled.";
    clickLogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->loginButton()->isShowingAlert(); }, 2000));
    EXPECT_EQ(view->loginButton()->alert()->windowTitle(), orvane::ui::AsyncButton::kAlertTitle);
    EXPECT_FALSE(view->isShowingSignInStatus());
    view->loginButton()->alert()->close();
    EXPECT_FALSE(view->isShowingWelcome());
    EXPECT_TRUE(telemetry.events.empty());
    advance(19800ms);
    EXPECT_FALSE(view->isShowingRestartHint());
    advance(400ms);
    EXPECT_TRUE(view->isShowingRestartHint());

    // A user who becomes loaded clears it.
    store.signIn(user("Ada"));
    store.signIn(user("Ada"));
    EXPECT_TRUE(view->isShowingWelcome());
    store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
    store.changed.notify();
    EXPECT_FALSE(view->isShowingWelcome());
    EXPECT_FALSE(view->isShowingRestartHint());
}

// The real browser sign-in with a stand-in for the browser, which writes down the pages it was
// asked to open.
struct StandInBrowserSignIn {
    explicit StandInBrowserSignIn(nuvlo::runtime::ManualClock& clock)
        : session([this](const QUrl& url, const std::function<void()>&) {
              opened.push_back(url);
              return true;
          }, clock) {}

    std::string lastState() const {
        return QUrlQuery(opened.back()).queryItemValue(QStringLiteral("state")).toStdString();
    }
    static std::string callback(const std::string& state) {
        return "nuvlocapture://callback?token=tok&state=" + state;
    }

    std::vector<QUrl> opened;
    nuvlo::auth::WebAuthenticationSession session;
    nuvlo::auth::NuvloAuthHelper helper{session};
};

TEST_F(OnboardingViewTest, CancelEndsThePendingSignInAndTheButtonStartsAFreshOne) {
    StandInBrowserSignIn browser(clock);
    store.browserSignIn = &browser.helper;
    EXPECT_FALSE(view->cancelSignInButton()->isVisible());

    clickLogin();
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string cancelledState = browser.lastState();
    ASSERT_TRUE(view->cancelSignInButton()->isVisible()) << "a pending sign-in can be called off";
    EXPECT_TRUE(view->cancelSignInButton()->hasFocus());
    advance(10s);
    QTest::mouseClick(view->cancelSignInButton(), Qt::LeftButton, {}, QPoint(4, 4));
    QApplication::processEvents();
    EXPECT_FALSE(browser.session.isPending());
    EXPECT_FALSE(view->loginButton()->isRunning());
    EXPECT_FALSE(view->loginButton()->isShowingAlert()) << "the user's own cancel is no error";
    EXPECT_FALSE(view->cancelSignInButton()->isVisible());
    EXPECT_FALSE(view->isShowingSignInStatus());
    EXPECT_TRUE(view->loginButton()->body()->hasFocus());
    EXPECT_FALSE(browser.session.handleCallback(StandInBrowserSignIn::callback(cancelledState)));
    EXPECT_FALSE(view->isShowingWelcome());
    advance(15s);
    EXPECT_FALSE(view->isShowingRestartHint()) << "the hint of a sign-in that was called off";

    // The button works again, with a fresh state: only the new sign-in's callback is taken.
    clickLogin();
    ASSERT_EQ(browser.opened.size(), 2u);
    EXPECT_NE(browser.lastState(), cancelledState);
    EXPECT_TRUE(view->loginButton()->isRunning());
    EXPECT_FALSE(browser.session.handleCallback(StandInBrowserSignIn::callback(cancelledState)));
    EXPECT_TRUE(view->loginButton()->isRunning());
    EXPECT_TRUE(browser.session.handleCallback(StandInBrowserSignIn::callback(browser.lastState())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->isShowingWelcome(); }, 2000));
    EXPECT_FALSE(view->loginButton()->isShowingAlert());
    EXPECT_EQ(store.calls, (std::vector<std::string>{"login NuvloCapture", "cancel login", "login NuvloCapture"}));
    EXPECT_EQ(telemetry.events, std::vector<std::string>{R"(LOG_IN {"username":"unknown"})"});
}

TEST_F(OnboardingViewTest, TheHintOfAFinishedSignInNeverGreetsTheSignInPageAfterALogout) {
    store.delays["login"] = 3s;
    clickLogin();
    advance(3200ms);
    ASSERT_TRUE(view->isShowingWelcome());
    advance(20s);  // the hint's time comes while the welcome page is shown
    // A logout leaves nothing loaded.
    store.userInfoState = WindowStore::UserInfoState::notRequested();
    store.changed.notify();
    EXPECT_FALSE(view->isShowingWelcome());
    EXPECT_FALSE(view->isShowingRestartHint()) << "a logout shows the restart hint before any click";
}

TEST_F(OnboardingViewTest, GettingStartedClosesAndAsksForTheScreenWhenItCannotBeRead) {
    struct Case {
        bool screenAllowed;
        std::vector<AppWindow> opens;
    };
    for (const auto& [allowed, opens] : std::vector<Case>{{true, {}}, {false, {AppWindow::permissionRequest}}}) {
        permissions.isScreenRecordingPermissionAllowed.set(allowed);
        opened.clear();
        store.signIn(user("Ada"));
        host->show();
        QApplication::processEvents();
        ASSERT_TRUE(view->isShowingWelcome());
        QTest::mouseClick(view->getStartedButton(), Qt::LeftButton);
        EXPECT_FALSE(host->isVisible());
        EXPECT_EQ(opened, opens);
    }
}

// Both pages' buttons are the kit's filled button: the welcome page's "Get started" once was a
// plain push button whose style lightened the accent into a gradient, white on it at about 2:1.
TEST_F(OnboardingViewTest, BothPagesButtonsAreFilledAlike) {
    // Read row by row in the middle third, where the label is: a row's commonest colour is the
    // fill behind the label there (a gradient changes it from row to row), and the label's
    // contrast is its strongest pixel's with the fill of its own row.
    struct Drawn {
        QColor fill;  // the middle row's
        double labelContrast = 0;
    };
    const auto drawn = [](QWidget* button, const char* screenshot) {
        saveScreenshot(button, QString::fromLatin1(screenshot));
        const QImage image = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        Drawn result;
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y) {
            std::map<QRgb, int> counts;
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
            const QColor fill(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first);
            if (y == image.height() / 2) result.fill = fill;
            for (const auto& entry : counts) result.labelContrast = std::max(result.labelContrast, orvane::ui::contrastRatio(QColor(entry.first), fill));
        }
        return result;
    };
    // As on the desktop: the window active, each page's button holding the keyboard.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    const Drawn signIn = drawn(view->loginButton(), "onboarding-login-button");
    store.signIn(user("Ada"));
    QApplication::processEvents();
    ASSERT_TRUE(view->isShowingWelcome());
    ASSERT_TRUE(view->getStartedButton()->hasFocus());
    const Drawn welcome = drawn(view->getStartedButton(), "onboarding-get-started-button");
    EXPECT_EQ(welcome.fill, signIn.fill);
    EXPECT_GE(welcome.labelContrast, 3.0);
    EXPECT_GE(signIn.labelContrast, 3.0);
}

TEST_F(OnboardingViewTest, ReopeningStartsAgainAndMovesOnForASignedInUser) {
    store.signIn(user("Ada"));
    EXPECT_TRUE(view->isShowingWelcome());
    host->hide();
    store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
    store.changed.notify();
    host->show();
    QApplication::processEvents();
    EXPECT_FALSE(view->isShowingWelcome());
}

TEST_F(OnboardingViewTest, ConsentLinksOpenOnlyTheSitesTermsAndPrivacyPages) {
    const auto links = view->consentLinks();
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0], QUrl("https://nuvlo.example/terms"));
    EXPECT_EQ(links[1], QUrl("https://nuvlo.example/privacy"));
    auto* consent = view->findChild<QLabel*>("ConsentText");
    ASSERT_NE(consent, nullptr);
    EXPECT_TRUE(consent->text().contains("href=\"https://nuvlo.example/terms\""));
    EXPECT_TRUE(consent->text().contains("<b>Log in with browser</b>"));
    view->activateConsentLink(links[1]);
    view->activateConsentLink(QUrl("file:///etc/passwd"));
    EXPECT_EQ(openedLinks, std::vector<QUrl>{links[1]});
}

TEST_F(OnboardingViewTest, TheDesktopShortcutHintIsShownOnceWhereNoHotkeyCanBeGrabbed) {
    struct Case {
        const char* name;
        QString command;  // what the session's hotkey service names; empty where it grabs the key
        bool signedInBeforeOpening;
        bool shown;
    };
    const Case cases[] = {
        {"hotkey grabbed (X11, or a portal with shortcuts)", "", false, false},
        {"desktop shortcut, signing in on the page", "nuvlo-capture --capture", false, true},
        // The welcome page comes up while the view is built, before anyone can see it.
        {"desktop shortcut, signed in before opening", "nuvlo-capture --capture", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.setDesktopShortcutHintShown(false);
        store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
        hotkey.shortcutCommand = c.command;
        if (c.signedInBeforeOpening) store.userInfoState = WindowStore::UserInfoState::loaded(user("Ada"));
        build();
        if (!c.signedInBeforeOpening) {
            EXPECT_FALSE(view->isShowingDesktopShortcutHint()) << "not on the sign-in page";
            store.signIn(user("Ada"));
        }
        ASSERT_TRUE(view->isShowingWelcome());
        EXPECT_EQ(view->isShowingDesktopShortcutHint(), c.shown);
        EXPECT_EQ(settings.desktopShortcutHintShown(), c.shown);
        if (!c.shown) continue;

        const auto* hint = view->findChild<QLabel*>("DesktopShortcutHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->text().endsWith("\nnuvlo-capture --capture")) << hint->text().toStdString();
        EXPECT_EQ(hint->textFormat(), Qt::PlainText);
        advance(3s);  // the welcome page's entrance
        saveScreenshot(host.get(), QStringLiteral("onboarding-desktop-shortcut-hint"));

        // Not again: neither when this window opens again nor in a new one.
        host->hide();
        host->show();
        QApplication::processEvents();
        ASSERT_TRUE(view->isShowingWelcome());
        EXPECT_FALSE(view->isShowingDesktopShortcutHint());
        build();
        ASSERT_TRUE(view->isShowingWelcome());
        EXPECT_FALSE(view->isShowingDesktopShortcutHint());
        EXPECT_TRUE(settings.desktopShortcutHintShown());
    }
}

// The welcome page names the key that captures, as configured when the page comes up; where the
// desktop binds the key itself, the program does not know it and says "the hotkey".
TEST_F(OnboardingViewTest, TheWelcomePageNamesTheConfiguredCaptureKey) {
    const auto tip = [&] {
        const auto* label = view->findChild<QLabel*>("CaptureTip");
        return label ? label->text() : QString();
    };
    store.signIn(user("Ada"));
    ASSERT_TRUE(view->isShowingWelcome());
    EXPECT_EQ(tip(), "Click the icon in the tray, or press " +
                         QString::fromStdString(HotkeyValue::defaultCaptureHotkey().displayString()) +
                         ", and take your first capture now!");
    EXPECT_TRUE(tip().contains("Super")) << tip().toStdString();
    advance(3s);
    saveScreenshot(host.get(), QStringLiteral("onboarding-welcome-names-key"));

    // Changed in the settings: the next time the page comes up it names the new key.
    settings.setCaptureHotkey(HotkeyValue{HotkeyValue::kControl | HotkeyValue::kOption, "k"});
    store.userInfoState = WindowStore::UserInfoState::loaded(std::nullopt);
    store.changed.notify();
    store.signIn(user("Ada"));
    EXPECT_TRUE(tip().contains("Ctrl+Alt+K")) << tip().toStdString();

    hotkey.shortcutCommand = "nuvlo-capture --capture";
    store.userInfoState = WindowStore::UserInfoState::loaded(user("Ada"));
    build();
    EXPECT_EQ(tip(), "Click the icon in the tray, or press the hotkey, and take your first capture now!");
}

// A sign-in the service no longer accepts brings the sign-in page back with a word of why; a
// sign-out of the user's own does not, and the word goes once the user signs in again.
TEST_F(OnboardingViewTest, TheSignInPageSaysWhyWhenTheServiceEndedTheSession) {
    store.signIn(user("Ada"));
    ASSERT_TRUE(view->isShowingWelcome());
    store.logout(false);
    ASSERT_FALSE(view->isShowingWelcome());
    EXPECT_FALSE(view->isShowingSignedOutNotice()) << "the user's own sign-out needs no explanation";

    store.signIn(user("Ada"));
    store.refuseSignIn();
    ASSERT_FALSE(view->isShowingWelcome());
    EXPECT_TRUE(view->isShowingSignedOutNotice());
    const auto* notice = view->findChild<QLabel*>("SignedOutNotice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->text().contains("signed out")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().endsWith("Please log in again.")) << notice->text().toStdString();
    saveScreenshot(host.get(), QStringLiteral("onboarding-signed-out-by-service"));
    // The notice's pixels: text-coloured ones inside its rectangle, not only the background.
    const QImage shot = host->grab().toImage();
    const QRect area(notice->mapTo(host.get(), QPoint(0, 0)) * shot.devicePixelRatio(), notice->size() * shot.devicePixelRatio());
    const QRgb background = shot.pixel(area.topLeft());
    int inked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) inked += shot.pixel(x, y) != background;
    EXPECT_GT(inked, 50) << "the notice is not drawn";

    clickLogin();
    EXPECT_FALSE(view->isShowingSignedOutNotice()) << "the word stays while the user signs in again";
}

}  // namespace
