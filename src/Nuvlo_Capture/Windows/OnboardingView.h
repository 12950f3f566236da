#pragma once

// The onboarding window's content: beside a cover picture, the sign-in page ("Log in with
// browser", which runs the browser sign-in, with a hint to restart the browser 20 seconds after
// each click, a "Cancel" that calls a pending sign-in off so the button can start a fresh one,
// and the consent text with its two links) or, once a user is signed in, the welcome
// page (naming the capture key) whose "Get started" closes the window (and opens the permission window when the
// screen cannot be read yet). Where the session lets no program grab keys, the welcome page tells
// once how to bind the capture in the desktop's own keyboard settings; the settings remember that
// it was shown. Timers and animations run on the widget tree's animation clock.

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"

class QGraphicsOpacityEffect;
class QLabel;
class QStackedWidget;

namespace orvane::ui {
class AsyncButton;
class FrameTicker;
class PrimitiveButtonWrapper;
}

namespace nuvlo::capture {

class AppSettings;
class LogoView;
class PermissionStore;
class ShellTelemetry;
class WindowStore;

class OnboardingView : public QWidget {
    Q_OBJECT

public:
    struct Dependencies {
        WindowStore& store;
        PermissionStore& permissions;
        ShellTelemetry& telemetry;
        std::function<void(AppWindow)> openWindow;
        std::function<void(const QUrl&)> openURL;
        QUrl publicSite;
        AppSettings& settings;
        // The command to bind in the desktop's keyboard settings; empty where the hotkey is grabbed.
        QString desktopShortcutCommand;
        // The desktop whose shortcut settings the settings page adds the hotkey to ("GNOME");
        // empty where it cannot.
        QString desktopShortcutSettings;
    };

    static constexpr const char* kCallbackScheme = "NuvloCapture";
    static constexpr const char* kSignedOutText =
        "You were signed out: the service no longer accepts your last sign-in. Please log in again.";
    static constexpr std::chrono::seconds kRestartHintDelay{20};

    explicit OnboardingView(Dependencies dependencies, QWidget* parent = nullptr);

    bool isShowingWelcome() const noexcept { return showWelcome_; }
    bool isShowingRestartHint() const;
    bool isShowingSignInStatus() const;
    bool isShowingSignedOutNotice() const;
    bool isShowingDesktopShortcutHint() const;
    orvane::ui::AsyncButton* loginButton() const noexcept { return loginButton_; }
    // Shown while a sign-in is pending.
    orvane::ui::PrimitiveButtonWrapper* cancelSignInButton() const noexcept { return cancelSignIn_; }
    orvane::ui::PrimitiveButtonWrapper* getStartedButton() const noexcept { return getStarted_; }
    // The consent text's links, in their order.
    std::vector<QUrl> consentLinks() const;
    void activateConsentLink(const QUrl& link);

    QCoro::Task<void> loginWithBrowser();
    // Ends the pending sign-in without an alert; the login button takes clicks again.
    void cancelSignIn();
    void getStarted();
    // The welcome page's tip, naming `hotkey` ("Shift+Super+A"); an empty one is called "the hotkey".
    static QString tipText(const QString& hotkey);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void userInfoChanged();
    void updateTip();
    void focusPageButton();
    void forgetRestartHint();
    void startWelcomeEntrance();
    void showDesktopShortcutHintOnce();
    void tickEntrance();

    Dependencies deps_;
    QStackedWidget* pages_ = nullptr;
    orvane::ui::AsyncButton* loginButton_ = nullptr;
    QLabel* restartHint_ = nullptr;
    QLabel* signInStatus_ = nullptr;
    orvane::ui::PrimitiveButtonWrapper* cancelSignIn_ = nullptr;
    QLabel* consent_ = nullptr;
    QLabel* shortcutHint_ = nullptr;
    QLabel* tip_ = nullptr;
    QLabel* signedOutNotice_ = nullptr;
    orvane::ui::PrimitiveButtonWrapper* getStarted_ = nullptr;
    LogoView* signInLogo_ = nullptr;
    LogoView* welcomeLogo_ = nullptr;
    bool showWelcome_ = false;
    std::optional<std::string> lastUserState_;

    struct Entrance {
        QGraphicsOpacityEffect* effect;
        std::chrono::milliseconds delay;
        std::chrono::milliseconds duration;
    };
    std::vector<Entrance> entrances_;
    std::optional<runtime::Clock::TimePoint> entranceStart_;
    runtime::TimerHandle entranceFrame_;
    std::vector<runtime::TimerHandle> hintTimers_;
    runtime::Subscription subscription_;
};

}  // namespace nuvlo::capture
