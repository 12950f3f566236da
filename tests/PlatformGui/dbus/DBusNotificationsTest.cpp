#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QUuid>

#include <cstdlib>
#include <memory>

#include "PlatformGui/Notifications/DBusNotifications.h"
#include "TestNotificationServer.h"
#include "support/AwaitTask.h"

namespace {

using namespace nuvlo::platformgui;
using nuvlo::platformgui::testing::TestNotificationServer;
using nuvlo::testing::awaitTask;

const QStringList kFullCapabilities{"actions", "body", "body-markup", "sound"};

// The private session bus the test scripts start; without it this test fails, it never skips.
class DBusNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "DBUS_SESSION_BUS_ADDRESS is unset: start a private session bus (scripts/lib/services.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus cannot be reached";
    }

    std::unique_ptr<TestNotificationServer> startServer(QStringList capabilities = kFullCapabilities) {
        auto server = std::make_unique<TestNotificationServer>(std::move(capabilities));
        EXPECT_TRUE(server->isRegistered()) << "another notification server owns the name";
        return server;
    }

    DBusNotifications client{QDBusConnection::sessionBus(), {"Capture Test", "capture-test"}};
};

LocalNotification captureNotification() {
    return {QUuid::createUuid().toString(QUuid::WithoutBraces), "Capture", "Capture successfully!",
            "Tap to view detail on example.test", true,
            QVariantMap{{"link", "https://example.test/posts/1"}}};
}

// Waits for the server's side of an asynchronous exchange.
void settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST_F(DBusNotificationsTest, SendsEachNotificationAsANewOneWithTheServersCapabilities) {
    auto server = startServer();
    awaitTask(client.send(captureNotification()));
    awaitTask(client.send(captureNotification()));
    ASSERT_EQ(server->notifications().size(), 2u);
    const auto& first = server->notifications()[0];
    EXPECT_EQ(first.appName, "Capture Test");
    EXPECT_EQ(first.replacesId, 0u);  // never replaces an earlier one
    EXPECT_EQ(first.summary, "Capture");
    EXPECT_EQ(first.body, "Capture successfully!\nTap to view detail on example.test");
    EXPECT_EQ(first.actions, (QStringList{"default", "Open"}));
    EXPECT_EQ(first.hints.value("sound-name").toString(), "message-new-instant");
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "capture-test");
    EXPECT_EQ(first.expireTimeout, -1);
    EXPECT_NE(server->notifications()[1].id, first.id);
}

TEST_F(DBusNotificationsTest, ClickReportsTheUserInfoOfThatNotificationOnly) {
    auto server = startServer();
    QSignalSpy responses(&client, &DBusNotifications::responded);
    const LocalNotification sent = captureNotification();
    awaitTask(client.send(sent));
    const uint id = server->notifications().back().id;

    server->invokeAction(id + 100, "default");  // someone else's notification
    server->invokeAction(id, "other");          // not the click
    settle();
    EXPECT_EQ(responses.count(), 0);
    server->invokeAction(id, "default");
    ASSERT_TRUE(responses.wait(2000));
    EXPECT_EQ(responses.front().at(0).toString(), sent.identifier);
    EXPECT_EQ(responses.front().at(1).toMap().value("link").toString(), "https://example.test/posts/1");

    // Once the server closed it, a late click is not reported.
    server->close(id, 2);
    settle();
    server->invokeAction(id, "default");
    settle();
    EXPECT_EQ(responses.count(), 1);
}

TEST_F(DBusNotificationsTest, PlainServersGetPlainTextAndNoActionsOrSound) {
    auto escaping = startServer();
    LocalNotification marked = captureNotification();
    marked.body = "<b>Ann</b> & <a href=\"x\">co</a>";
    awaitTask(client.send(marked));
    // The server reads markup: the text arrives escaped.
    EXPECT_EQ(escaping->notifications().back().body,
              "Capture successfully!\n&lt;b&gt;Ann&lt;/b&gt; &amp; &lt;a href=&quot;x&quot;&gt;co&lt;/a&gt;");
    escaping.reset();
    settle();

    auto plain = startServer({"body"});
    settle();
    awaitTask(client.send(marked));
    const auto& shown = plain->notifications().back();
    EXPECT_EQ(shown.body, "Capture successfully!\n<b>Ann</b> & <a href=\"x\">co</a>");
    EXPECT_TRUE(shown.actions.isEmpty());
    EXPECT_FALSE(shown.hints.contains("sound-name"));
}

TEST_F(DBusNotificationsTest, AuthorizedWhileAServerIsThere) {
    {
        auto server = startServer();
        EXPECT_EQ(awaitTask(client.authorizationStatus()), NotificationAuthorizationStatus::authorized);
        EXPECT_TRUE(awaitTask(client.requestAuthorization()));
    }
    settle();
    EXPECT_EQ(awaitTask(client.authorizationStatus()), NotificationAuthorizationStatus::notDetermined);
    EXPECT_FALSE(awaitTask(client.requestAuthorization()));
    // Sending without a server fails quietly (logged).
    awaitTask(client.send(captureNotification()));
}

TEST(NotifyComposition, SubtitleAndBodyLines) {
    const DBusNotificationsConfiguration configuration{"App", ""};
    LocalNotification onlyBody{"id", "Title", "", "Body", false, {}};
    EXPECT_EQ(composeNotify(onlyBody, {}, configuration).body, "Body");
    LocalNotification onlySubtitle{"id", "Title", "Sub", "", false, {}};
    EXPECT_EQ(composeNotify(onlySubtitle, {}, configuration).body, "Sub");
    const NotifyArguments quiet = composeNotify(onlySubtitle, kFullCapabilities, configuration);
    EXPECT_FALSE(quiet.hints.contains("sound-name"));  // no sound asked for
    EXPECT_FALSE(quiet.hints.contains("desktop-entry"));
}

}  // namespace
