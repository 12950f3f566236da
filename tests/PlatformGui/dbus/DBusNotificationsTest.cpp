#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>

#include "PlatformGui/Notifications/DBusNotifications.h"
#include "PlatformGui/PlatformGuiError.h"
#include "PlatformGui/PlatformServices.h"
#include "TestNotificationServer.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::platformgui;
using nuvlo::platformgui::testing::TestNotificationServer;
using nuvlo::testing::runTask;
using UserInfo = std::map<std::string, std::string>;

const QStringList kFullCapabilities{"actions", "body", "body-markup", "sound"};

Notification captureNotification() {
    return {.title = "Capture",
            .subtitle = "Capture successfully!",
            .body = "Click to view detail on example.test",
            .playsSound = true,
            .userInfo = {{"link", "https://example.test/posts/1"}}};
}

// Gives the bus time to deliver what is under way (for checks that something did not happen).
void settle() { QTest::qWait(150); }

// Runs on the private session bus that the test scripts start; without it the test fails, it
// never skips.
class DBusNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "DBUS_SESSION_BUS_ADDRESS is unset: start a private session bus (scripts/lib/services.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus cannot be reached";
        client = std::make_unique<DBusNotifications>(QDBusConnection::sessionBus(),
                                                     DBusNotificationsConfiguration{"Capture Test", "capture-test", "capture-test-icon"});
        client->setActivationHandler([this](const UserInfo& userInfo) { activations.push_back(userInfo); });
    }

    std::unique_ptr<TestNotificationServer> startServer(QStringList capabilities = kFullCapabilities) {
        auto server = std::make_unique<TestNotificationServer>(std::move(capabilities));
        EXPECT_TRUE(server->isRegistered()) << "another notification server owns the name";
        settle();
        return server;
    }

    std::unique_ptr<DBusNotifications> client;
    std::vector<UserInfo> activations;
};

TEST_F(DBusNotificationsTest, EachNotificationIsNewAndUsesTheServersCapabilities) {
    // Three in a row: the capabilities are asked for once and kept, and every later notification
    // must still carry the click-through action, the escaped body and the sound.
    auto server = startServer();
    Notification marked = captureNotification();
    marked.body = "Click to view <b>detail</b>";
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(runTask(client->send(marked)));
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_NE(ids[1], ids[2]);
    ASSERT_EQ(server->notifications().size(), 3u);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE("notification " + std::to_string(i + 1));
        const auto& shown = server->notifications()[i];
        EXPECT_EQ(shown.id, ids[i]);
        EXPECT_EQ(shown.appName, "Capture Test");
        EXPECT_EQ(shown.appIcon, "capture-test-icon");
        EXPECT_EQ(shown.replacesId, 0u);  // never replaces an earlier one
        EXPECT_EQ(shown.summary, "Capture");
        EXPECT_EQ(shown.body, "Capture successfully!\nClick to view &lt;b&gt;detail&lt;/b&gt;");
        EXPECT_EQ(shown.actions, (QStringList{"default", "Open"}));
        EXPECT_EQ(shown.hints.value("sound-name").toString(), "message-new-instant");
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "capture-test");
        EXPECT_EQ(shown.expireTimeout, -1);
    }
    // And a click on the last one still reaches the program.
    server->invokeAction(ids.back(), "default");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !activations.empty(); }, 5000));
    EXPECT_EQ(activations.front(), (UserInfo{{"link", "https://example.test/posts/1"}}));
}

TEST_F(DBusNotificationsTest, AClickHandsBackTheUserInfoOfThatNotificationOnly) {
    auto server = startServer();
    const std::uint32_t id = runTask(client->send(captureNotification()));

    server->invokeAction(id + 100, "default");  // not one of ours
    server->invokeAction(id, "other");          // not the click
    settle();
    EXPECT_TRUE(activations.empty());
    server->invokeAction(id, "default");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !activations.empty(); }, 5000));
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations.front(), (UserInfo{{"link", "https://example.test/posts/1"}}));

    // Once the server has closed it, a late click is not reported.
    server->close(id, 2);
    settle();
    server->invokeAction(id, "default");
    settle();
    EXPECT_EQ(activations.size(), 1u);
}

TEST_F(DBusNotificationsTest, MarkupIsEscapedAndPlainServersGetNoActionsOrSound) {
    Notification marked = captureNotification();
    marked.body = "<b>Ann</b> & <a href=\"x\">co</a>";
    {
        auto reading = startServer();
        runTask(client->send(marked));
        EXPECT_EQ(reading->notifications().back().body,
                  "Capture successfully!\n&lt;b&gt;Ann&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;co&lt;/a&gt;");
    }
    settle();
    // A new server: its own capabilities are asked for.
    auto plain = startServer({"body"});
    runTask(client->send(marked));
    const auto& shown = plain->notifications().back();
    EXPECT_EQ(shown.body, "Capture successfully!\n<b>Ann</b> & <a href=\"x\">co</a>");
    EXPECT_TRUE(shown.actions.isEmpty());
    EXPECT_FALSE(shown.hints.contains("sound-name"));
}

TEST_F(DBusNotificationsTest, AvailableWhileAServerIsThereAndRefusedWithout) {
    {
        auto server = startServer();
        EXPECT_TRUE(runTask(client->isAvailable()));
    }
    settle();
    EXPECT_FALSE(runTask(client->isAvailable()));
    std::optional<PlatformGuiError::Code> code;
    try {
        runTask(client->send(captureNotification()));
    } catch (const PlatformGuiError& error) {
        code = error.code();
    }
    EXPECT_EQ(code, PlatformGuiError::Code::serviceUnavailable);
}

TEST_F(DBusNotificationsTest, DesktopSessionsLoadTheBusBackendNamingTheSenderAsTold) {
    // Without a word of the program's, the sender is the application as Qt knows it: its desktop
    // file names the entry and the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.example.named"));
    const DBusNotificationsConfiguration ofApplication = DBusNotificationsConfiguration::ofApplication();
    QGuiApplication::setDesktopFileName(QString());
    EXPECT_EQ(ofApplication.desktopEntry, "app.example.named");
    EXPECT_EQ(ofApplication.appIcon, "app.example.named");
    EXPECT_EQ(ofApplication.applicationName, QGuiApplication::applicationDisplayName());

    auto server = startServer();
    const DBusNotificationsConfiguration product{"Example Product", "app.example.product", "app.example.product"};
    for (const SessionKind session : {SessionKind::x11, SessionKind::wayland}) {
        SCOPED_TRACE(session == SessionKind::x11 ? "x11" : "wayland");
        EXPECT_NE(dynamic_cast<DBusNotifications*>(loadPlatformServices(session).notifications.get()), nullptr);
        const auto services = loadPlatformServices(session, product);
        ASSERT_NE(dynamic_cast<DBusNotifications*>(services.notifications.get()), nullptr);
        runTask(services.notifications->send(captureNotification()));
        const auto& shown = server->notifications().back();
        EXPECT_EQ(shown.appName, "Example Product");
        EXPECT_EQ(shown.appIcon, "app.example.product");
        EXPECT_EQ(shown.hints.value("desktop-entry").toString(), "app.example.product");
    }
}

TEST(NotifyComposition, SubtitleAndBodyLinesAndOptionalHints) {
    const DBusNotificationsConfiguration configuration{"App", ""};
    EXPECT_EQ(composeNotify({.title = "T", .body = "Body"}, {}, configuration).body, "Body");
    EXPECT_EQ(composeNotify({.title = "T", .subtitle = "Sub"}, {}, configuration).body, "Sub");
    const NotifyArguments quiet =
        composeNotify({.title = "<T>", .subtitle = "Sub", .playsSound = false}, kFullCapabilities, configuration);
    EXPECT_EQ(quiet.summary, "<T>");
    EXPECT_FALSE(quiet.hints.contains("sound-name"));
    EXPECT_FALSE(quiet.hints.contains("desktop-entry"));
    EXPECT_TRUE(quiet.appIcon.isEmpty());
}

}  // namespace

namespace {

// The test bus starts nothing by itself: a notification daemon (or any other service) installed
// on the developer's machine would otherwise be started on the first call to its name and hold
// the names the tests' own servers take.
TEST(PrivateTestBus, ActivatesNoServiceInstalledOnTheMachine) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the test needs the private session bus";
    const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("ListActivatableNames")));
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList{QStringLiteral("org.freedesktop.DBus")});
}

}  // namespace
