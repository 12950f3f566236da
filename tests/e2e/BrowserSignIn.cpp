/*
 * Plays a sign-in across the program's windows, a Chromium instance and the desktop's opener.
 * `signIn` presses the onboarding's button, lets the browser submit the form on the page the
 * program opened, then starts the program again with the callback link; `closeWelcomePage` follows
 * once that has succeeded. Both find their window by the same onboarding title.
 */
#include "e2e/BrowserSignIn.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "e2e/BrowserPlayer.h"
#include "e2e/ChromiumBrowser.h"
#include "e2e/Desktop.h"
#include "support/LocalService.h"
#include "support/ProgramUnderTest.h"
#include "support/RunTask.h"

namespace nuvlo::e2e {

using namespace std::chrono_literals;
namespace support = nuvlo::testing;

// Logs out through a store of its own, with settings in a temporary folder. The wait for its tasks
// comes before the end of the function, as the store and the objects it was given are destroyed
// there.
void clearKeyring() {
    QTemporaryDir settings;
    nuvlo::platform::UserDefaults defaults(settings.path().toStdString());
    const auto services = support::localServices();
    nuvlo::store::NuvloStore store(support::localRepository(services), services, nuvlo::store::NuvloStore::Settings{&defaults});
    store.logout(false);
    ASSERT_TRUE(support::waitUntil([&] { return !store.hasRunningTasks(); }));
}

void BrowserSignIn::signIn(const QString& screenshot, const char* email, const char* password) {
    const QStringList onboarding = desktop::waitForWindows(kOnboarding, 1);
    ASSERT_EQ(onboarding.size(), 1);
    // Counted before the key press, so that the page this press opens is told apart from earlier
    // ones.
    const qsizetype asked = program_.opened().size();
    giveFocus_(onboarding[0]);
    desktop::saveScreenshot(desktop::grabWindow(onboarding[0]), screenshot);
    desktop::key(QStringLiteral("space"));
    const std::optional<QString> page = program_.waitForOpened(asked);
    ASSERT_TRUE(page) << "Login with browser opened no page";
    const QUrl pageURL(*page);
    EXPECT_EQ(pageURL.path(), QStringLiteral("/app/authorization"));
    // The page in the browser: it signs in and sends the browser on to the program's scheme,
    // which the browser hands to the desktop's opener.
    ChromiumBrowser browser(program_.environment());
    // Has to come before submitSignIn, whose first call writes the allowed schemes into the
    // profile and starts Chromium. The scheme is read from the page's own `third_party` query
    // item.
    browser.allowScheme(pageURL, QUrlQuery(pageURL).queryItemValue(QStringLiteral("third_party")));
    // Taken before the form is sent, since the callback may reach the opener while submitSignIn is
    // still running.
    const qsizetype openedBefore = program_.opened().size();
    try {
        browser.submitSignIn(pageURL, QString::fromLatin1(email), QString::fromLatin1(password));
    } catch (const BrowserError& error) {
        FAIL() << error.what();
    }
    const std::optional<QString> callback = program_.waitForOpened(openedBefore, 20s);
    ASSERT_TRUE(callback) << "the browser handed nothing to the desktop after the sign-in; its console:\n"
                          << browser.consoleErrors().toStdString();
    ASSERT_TRUE(callback->contains(QStringLiteral("://callback?"))) << callback->toStdString();
    program_.markSeen();
    ASSERT_EQ(program_.startAgain({*callback}), 0);
    ASSERT_TRUE(program_.waitForTrace(kSignedInMenu, 30s)) << "the sign-in did not finish loading";
}

void BrowserSignIn::closeWelcomePage() {
    const QStringList welcome = desktop::waitForWindows(kOnboarding, 1);
    ASSERT_EQ(welcome.size(), 1);
    giveFocus_(welcome[0]);
    desktop::key(QStringLiteral("space"));
    ASSERT_TRUE(support::waitUntil([] { return desktop::windows(kOnboarding).isEmpty(); }, 10s))
        << "the welcome page's button did not close the onboarding";
}

}  // namespace nuvlo::e2e
