#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "PlatformGui/Notifications/Notifications.h"
#include "PlatformGui/PlatformGuiError.h"
#include "support/RunTask.h"

namespace {

using namespace orvane::ui;
using nuvlo::platformgui::Notification;
using nuvlo::platformgui::PlatformGuiError;
using nuvlo::testing::runTask;
using UserInfo = std::map<std::string, std::string>;

// A notification service that records what it was asked to show.
class RecordingNotifications final : public nuvlo::platformgui::Notifications {
public:
    QCoro::Task<bool> isAvailable() override { co_return available; }
    QCoro::Task<std::uint32_t> send(Notification notification) override {
        if (!available) throw PlatformGuiError(PlatformGuiError::Code::serviceUnavailable, "no server");
        sent.push_back(std::move(notification));
        co_return static_cast<std::uint32_t>(sent.size());
    }
    void setActivationHandler(std::function<void(const UserInfo&)> handler) override { activate = std::move(handler); }

    bool available = true;
    std::vector<Notification> sent;
    std::function<void(const UserInfo&)> activate;
};

struct RecordingDelegate final : UserNotificationCenterDelegate {
    void didReceiveNotificationResponse(const UserInfo& userInfo) override { responses.push_back(userInfo); }
    std::vector<UserInfo> responses;
};

TEST(UserNotificationCenter, AuthorisationFollowsTheNotificationServer) {
    RecordingNotifications service;
    UserNotificationCenter center(service);
    EXPECT_FALSE(center.granted());
    EXPECT_EQ(center.badgeLabel(), 0);
    EXPECT_EQ(runTask(center.getAuthorizationStatus()), NotificationAuthorizationStatus::authorized);
    runTask(center.requestAuthorization());
    EXPECT_TRUE(center.granted());

    service.available = false;
    EXPECT_EQ(runTask(center.getAuthorizationStatus()), NotificationAuthorizationStatus::notDetermined);
    runTask(center.requestAuthorization());  // a refusal is no error
    EXPECT_FALSE(center.granted());
}

TEST(UserNotificationCenter, SendsEveryNotificationAndNeverThrows) {
    RecordingNotifications service;
    UserNotificationCenter center(service);
    center.sendNotification("Capture", "Capture successfully!", "Click to view", true, {{"link", "https://a.test/p"}});
    center.sendNotification("Capture", "Capture successfully!", "Click to view", true, {{"link", "https://a.test/p"}});
    ASSERT_EQ(service.sent.size(), 2u);
    EXPECT_EQ(service.sent[0].title, "Capture");
    EXPECT_EQ(service.sent[0].subtitle, "Capture successfully!");
    EXPECT_EQ(service.sent[0].body, "Click to view");
    EXPECT_TRUE(service.sent[0].playsSound);
    EXPECT_EQ(service.sent[0].userInfo, (UserInfo{{"link", "https://a.test/p"}}));

    service.available = false;
    EXPECT_NO_THROW(center.sendNotification("Capture", "Capture failed!", "offline", true, {}));
    EXPECT_EQ(service.sent.size(), 2u);
    // The badge has no counterpart on Linux desktops.
    center.setBadge(-3);
    center.clearBadge();
}

TEST(UserNotificationCenter, ClicksReachTheDelegateAndTheSharedCenterIsTheInstalledOne) {
    RecordingNotifications service;
    RecordingDelegate delegate;
    {
        auto center = std::make_shared<UserNotificationCenter>(service);
        service.activate({{"link", "x"}});  // no delegate yet: nothing happens
        center->setDelegate(&delegate);
        EXPECT_EQ(center->delegate(), &delegate);
        service.activate({{"link", "https://a.test/p"}});
        EXPECT_EQ(delegate.responses, (std::vector<UserInfo>{{{"link", "https://a.test/p"}}}));

        UserNotificationCenter::setShared(center);
        EXPECT_EQ(&UserNotificationCenter::shared(), center.get());
        UserNotificationCenter::setShared(nullptr);
    }
    // Gone with its owner, it no longer listens; and nothing stands in for an uninstalled center.
    EXPECT_FALSE(service.activate);
    EXPECT_THROW(UserNotificationCenter::shared(), std::logic_error);
}

}  // namespace
