#pragma once

// The sign-in a new user goes through in the end-to-end runs: Alice of the local service, the
// onboarding's "Login with browser", the page in Chromium, and the callback the browser hands to
// the desktop's opener given back to the program through its scheme, as the desktop does; then
// the welcome page's "Getting started!".
// The steps report through GoogleTest: callers wrap them in ASSERT_NO_FATAL_FAILURE.

#include <QString>

#include <chrono>
#include <functional>

namespace nuvlo::testing {
class ProgramUnderTest;
}

namespace nuvlo::e2e {

inline constexpr const char* kAliceEmail = "alice@nuvlo.test";
inline constexpr const char* kAlicePassword = "alice-local-password";
inline constexpr const char* kBobEmail = "bob@nuvlo.test";
inline constexpr const char* kBobPassword = "bob-local-password";
// The tray menu as the program's trace writes it: signed in with everything loaded, and signed out.
// The update check answers in its own time, before or after the sign-in has loaded: a menu that
// offers the update first is signed in all the same.
inline const QString kSignedInMenu = QStringLiteral(
    "menu (A new version is available: update now \\| )?Capture  \\(Meta\\+Shift\\+A\\) \\| Capture queue \\| Settings \\| Quit");
inline const QString kSignedOutMenu = QStringLiteral("menu Login \\| Quit");
inline const QString kOnboarding = QStringLiteral("^Welcome to Nuvlo Capture$");

// Signs out any account an earlier run left in the keyring, as on a new user's desktop.
void clearKeyring();

class BrowserSignIn {
public:
    // How a window gets the keyboard: focused directly where no window manager runs, activated
    // through the window manager where one does.
    using GiveFocus = std::function<void(const QString& window)>;

    BrowserSignIn(nuvlo::testing::ProgramUnderTest& program, GiveFocus giveFocus)
        : program_(program), giveFocus_(std::move(giveFocus)) {}

    // From the onboarding's sign-in page to the loaded tray menu, as Alice unless told; the page
    // is kept as the screenshot `screenshot`. The program must run with the stand-in opener.
    void signIn(const QString& screenshot, const char* email = kAliceEmail, const char* password = kAlicePassword);
    // "Getting started!" on the welcome page closes the onboarding.
    void closeWelcomePage();

private:
    nuvlo::testing::ProgramUnderTest& program_;
    GiveFocus giveFocus_;
};

}  // namespace nuvlo::e2e
