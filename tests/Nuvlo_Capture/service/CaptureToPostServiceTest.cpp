// A capture from the queue to a post: Alice's real store, signed in and talking to the local
// service's agent, receives the capture message; the agent files the post and answers with its
// link, which ends the item. The post holds the uploaded images and the recognised text. The
// capture's notifications go through the desktop's notification service on the private session
// bus to a notification server of the test's own; a click on one hands back its link.
// The failures come from the service itself: object storage that refuses an upload, an agent that
// never answers, an agent that answers without a link.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/StoreConversation.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "Platform/Runtime/UserDefaults.h"
#include "PlatformGui/Notifications/DBusNotifications.h"
#include "PlatformGui/dbus/TestNotificationServer.h"
#include "e2e/BrowserPlayer.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::PostError;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using nuvlo::platformgui::testing::RecordedNotification;
using nuvlo::platformgui::testing::TestNotificationServer;
using nuvlo::store::NuvloStore;
namespace support = nuvlo::testing;

QImage drawnText(const QString& line = "Invoices are due next Tuesday.") {
    QImage image(760, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 70, line);
    return image;
}

nuvlo::core::GroupData teamGroup(std::string id, std::string name) {
    nuvlo::core::GroupData group;
    group.groupID = std::move(id);
    group.name = std::move(name);
    group.belongTo = "team";
    group.isWorkspacePublic = true;
    return group;
}

nuvlo::core::WorkspaceData teamWorkspace() {
    nuvlo::core::WorkspaceData workspace;
    workspace.workspaceID = "w-team";
    workspace.userMemberInfo.memberID = "m-alice";
    return workspace;
}

// Where a retry sends the capture: whatever the test makes current.
class CurrentDestination final : public nuvlo::capture::CaptureDestination {
public:
    std::optional<nuvlo::core::WorkspaceData> workspace;
    std::optional<nuvlo::core::GroupData> group;
    std::optional<nuvlo::core::WorkspaceData> currentWorkspace() const override { return workspace; }
    std::optional<nuvlo::core::GroupData> currentGroup() const override { return group; }
};

class RecordedClicks final : public orvane::ui::UserNotificationCenterDelegate {
public:
    std::vector<std::map<std::string, std::string>> userInfos;
    void didReceiveNotificationResponse(const std::map<std::string, std::string>& userInfo) override {
        userInfos.push_back(userInfo);
    }
};

// Ends with the task, whatever the task ends with: for a request the test leaves hanging.
QCoro::Task<void> runToAnyEnd(QCoro::Task<void> task, bool& ended) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    ended = true;
}

// Runs with the local service and the private session bus that the test scripts start; without
// either the test fails, it never skips.
class CaptureToPostService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "DBUS_SESSION_BUS_ADDRESS is unset: start a private session bus (scripts/lib/services.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus cannot be reached";
        support::resetService();
        // No markup: the bodies arrive as the queue wrote them.
        server = std::make_unique<TestNotificationServer>(QStringList{"actions", "body"});
        ASSERT_TRUE(server->isRegistered()) << "another notification server owns the name";

        defaults = std::make_unique<nuvlo::platform::UserDefaults>(settingsFolder.path().toStdString());
        store = std::make_unique<NuvloStore>(support::localRepository(services), services, NuvloStore::Settings{defaults.get()});
        support::runTask(store->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        support::runTask(store->loadUserInfo());
        store->connectAIAgentSocket(false, false);
        ASSERT_TRUE(support::waitUntil(
            [&] { return store->aiAgentSocket().status() == nuvlo::store::NuvloAIAgentSocketClient::Status::connected; }));

        nuvlo::aws::NuvloAWSProvider::Options storage;
        const auto deployment = nuvlo::aws::ObjectStorageConfiguration::fromDeployment();
        storage.configuration = {deployment.region, deployment.identityPoolID, support::serviceURL("identity"),
                                 support::serviceURL("resource")};
        const std::string assets = support::serviceHost("resource");
        storage.location = {[] { return std::string("nuvlo-test"); }, [assets] { return assets; }};
        provider = std::make_unique<nuvlo::aws::NuvloAWSProvider>(storage);
        uploader = std::make_unique<nuvlo::capture::AWSCaptureUploader>(provider.get());
        notifications = std::make_unique<nuvlo::platformgui::DBusNotifications>(
            QDBusConnection::sessionBus(), nuvlo::platformgui::DBusNotificationsConfiguration{"Capture Service Test", ""});
        center = std::make_unique<orvane::ui::UserNotificationCenter>(*notifications);
        center->setDelegate(&clicks);
        conversation = std::make_unique<nuvlo::capture::StoreConversation>(*store);
    }

    void TearDown() override {
        if (center) center->setDelegate(nullptr);
    }

    void startConversation() {
        support::runTask(store->startAIConversation("w-team", "m-alice", agent, {general}));
    }

    PostStore& makeQueue(nuvlo::runtime::Duration conversationWait = std::chrono::seconds(30)) {
        PostStore::Services queueServices;
        queueServices.recognizer = &recognizer;
        queueServices.uploader = uploader.get();
        queueServices.notifications = center.get();
        queueServices.imageCache = &cache;
        queueServices.agentConfigID = agent;
        queueServices.webAppDomain = support::serviceHost("web");
        queueServices.conversationWait = conversationWait;
        queueServices.dump = [this](const std::string& line) { dumps.push_back(line); };
        queue = std::make_unique<PostStore>(queueServices);
        queue->nuvloStore = conversation.get();
        queue->appStore = &destination;
        return *queue;
    }

    // The notifications the server has shown, once there are `count` of them.
    const std::vector<RecordedNotification>& shown(std::size_t count) {
        EXPECT_TRUE(support::waitUntil([&] { return server->notifications().size() >= count; }))
            << server->notifications().size() << " notifications shown, " << count << " expected";
        support::spin(150ms);  // nothing more is on its way
        return server->notifications();
    }

    const PostItem& onlyItem() const {
        EXPECT_EQ(queue->postItems.get().size(), 1u);
        return queue->postItems.get().begin()->second;
    }

    // The post the service holds for the item's link.
    static QJsonObject postOf(const PostItem& item) {
        EXPECT_TRUE(item.postURL.has_value());
        const QString postID = item.postURL ? item.postURL->path().section('/', -1) : QString();
        const QJsonObject answer = support::control("posts/get", QJsonObject{{"nuvloId", postID}}).toObject();
        EXPECT_TRUE(answer.contains("post")) << answer["error"].toString().toStdString();
        return answer["post"].toObject();
    }

    const std::string agent = nuvlo::core::NuvloEnv::agentConfigID();
    const nuvlo::core::GroupData general = teamGroup("g-general", "General");
    const nuvlo::store::Services services = support::localServices();
    QTemporaryDir settingsFolder;
    std::unique_ptr<TestNotificationServer> server;
    std::unique_ptr<nuvlo::platform::UserDefaults> defaults;
    std::unique_ptr<NuvloStore> store;
    std::unique_ptr<nuvlo::aws::NuvloAWSProvider> provider;
    std::unique_ptr<nuvlo::capture::AWSCaptureUploader> uploader;
    nuvlo::capture::TesseractRecognizer recognizer;
    std::unique_ptr<nuvlo::platformgui::DBusNotifications> notifications;
    std::unique_ptr<orvane::ui::UserNotificationCenter> center;
    RecordedClicks clicks;
    nuvlo::capture::UploadedImageCache cache;
    std::unique_ptr<nuvlo::capture::StoreConversation> conversation;
    CurrentDestination destination;
    std::vector<std::string> dumps;
    std::unique_ptr<PostStore> queue;
};

TEST_F(CaptureToPostService, EachReplyLinksThePostThatHoldsItsCaptureAndEachNotificationOpensIt) {
    // Two captures in a row: the second must be as complete as the first (its notification too,
    // which goes out with the capabilities the first one asked for).
    startConversation();
    PostStore& posting = makeQueue();
    const std::vector<QString> lines{"Invoices are due next Tuesday.", "Lunch moves to Friday."};
    for (const QString& line : lines) support::runTask(posting.post("", {drawnText(line)}, teamWorkspace(), general), 120s);

    ASSERT_EQ(queue->postItems.get().size(), lines.size());
    const auto& notes = shown(lines.size());
    ASSERT_EQ(notes.size(), lines.size());
    std::vector<QUrl> links;
    for (const auto& [id, item] : queue->postItems.get()) {
        ASSERT_EQ(item.status.kind, PostItem::Status::Kind::finished)
            << (item.status.error ? item.status.error->description() : std::string());
        ASSERT_TRUE(item.postURL.has_value());
        links.push_back(*item.postURL);
    }
    QStringList postTexts;
    for (const QUrl& link : links) {
        SCOPED_TRACE(link.toString().toStdString());
        const QString postID = link.path().section('/', -1);
        const QJsonObject post = support::control("posts/get", QJsonObject{{"nuvloId", postID}}).toObject()["post"].toObject();
        EXPECT_EQ(post["workspaceId"].toString(), "w-team");
        EXPECT_EQ(post["groupId"].toString(), "g-general");
        QString imageURL;
        QString text;
        for (const auto& block : post["blocks"].toArray()) {
            const QJsonObject object = block.toObject();
            if (object["type"].toString() == "image") imageURL = object["userDefinedValue"].toObject()["url"].toString();
            for (const auto& element : object["elements"].toArray()) text += element.toObject()["text"].toString();
        }
        EXPECT_FALSE(imageURL.isEmpty());
        postTexts << text;

        // The link opens the post's page on the web host: the capture, its text, the reply.
        nuvlo::e2e::BrowserPlayer browser;
        const auto page = browser.get(link);
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.contentType.startsWith("text/html")) << page.contentType.toStdString();
        const QString html = QString::fromUtf8(page.body);
        EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"%1\"").arg(imageURL))) << html.toStdString();
        EXPECT_TRUE(html.contains(text.toHtmlEscaped())) << html.toStdString();
        EXPECT_TRUE(html.contains(QStringLiteral("[Capture](%1)").arg(link.toString()))) << html.toStdString();
    }
    for (const QString& line : lines) {
        EXPECT_EQ(postTexts.filter(line).size(), 1) << line.toStdString() << " in " << postTexts.join(" | ").toStdString();
    }

    // One notification a capture, across the bus, each with the action that opens its post.
    for (const RecordedNotification& note : notes) {
        EXPECT_EQ(note.summary, "Nuvlo Capture");
        EXPECT_EQ(note.body, QString::fromStdString("Captured successfully!\nClick to view the post on " + support::serviceHost("web")));
        EXPECT_EQ(note.actions, (QStringList{"default", "Open"}));
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        server->invokeAction(notes[i].id, "default");
        ASSERT_TRUE(support::waitUntil([&] { return clicks.userInfos.size() > i; }));
    }
    QStringList clicked;
    for (const auto& userInfo : clicks.userInfos) clicked << QString::fromStdString(userInfo.at("link"));
    QStringList expected;
    for (const QUrl& link : links) expected << link.toString(QUrl::FullyEncoded);
    clicked.sort();
    expected.sort();
    EXPECT_EQ(clicked, expected);
    EXPECT_TRUE(dumps.empty());
}

TEST_F(CaptureToPostService, ARefusedUploadFailsTheItemAndItsRetryGoesToTheCurrentGroup) {
    startConversation();
    PostStore& posting = makeQueue();
    support::control("storage-fail", QJsonObject{{"count", 1},
                                                 {"status", 403},
                                                 {"code", "AccessDenied"},
                                                 {"message", "The capture bucket refused the upload."}});
    support::runTask(posting.post("for the design review", {drawnText()}, teamWorkspace(), general), 120s);

    const PostItem failed = onlyItem();
    ASSERT_EQ(failed.status.kind, PostItem::Status::Kind::failed);
    ASSERT_TRUE(failed.status.error.has_value());
    EXPECT_EQ(failed.status.error->kind(), PostError::Kind::unexpected);
    // The notification and the item carry the storage's own text: a typed failure that says
    // what went wrong is not called unexpected.
    const auto& failures = shown(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].summary, "Nuvlo Capture");
    ASSERT_TRUE(failures[0].body.startsWith("Capture failed!\n")) << failures[0].body.toStdString();
    const std::string reason = failures[0].body.mid(QString("Capture failed!\n").size()).toStdString();
    EXPECT_NE(reason.find("The capture bucket refused the upload."), std::string::npos) << reason;
    EXPECT_EQ(failed.status.error->description(), reason);
    EXPECT_TRUE(support::control("storage-objects").toArray().isEmpty());
    // The message that showed the capture in the conversation is marked as failed.
    const std::string failedID = PostItem::idString(failed.id);
    const auto held = [&] { return conversation->messages(agent).data().value_or(std::vector<PostStore::Message>{}); };
    bool markedFailed = false;
    for (const auto& message : held()) {
        if (message.messageID == failedID) markedFailed = message.status == PostStore::Message::Status::error;
    }
    EXPECT_TRUE(markedFailed);

    // The user has moved to the Design group meanwhile: the retry goes there.
    destination.workspace = teamWorkspace();
    destination.group = teamGroup("g-design", "Design");
    support::runTask(posting.retry(failedID), 120s);

    const PostItem& retried = onlyItem();
    EXPECT_NE(retried.id, failed.id);
    ASSERT_EQ(retried.status.kind, PostItem::Status::Kind::finished)
        << (retried.status.error ? retried.status.error->description() : std::string());
    EXPECT_EQ(retried.userInputText, "for the design review");
    const QJsonObject post = postOf(retried);
    EXPECT_EQ(post["workspaceId"].toString(), "w-team");
    EXPECT_EQ(post["groupId"].toString(), "g-design");
    EXPECT_EQ(support::control("storage-objects").toArray().size(), 1);
    for (const auto& message : held()) EXPECT_NE(message.messageID, failedID) << "the failed capture's message stays";
    const auto& all = shown(2);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[1].body.startsWith("Captured successfully!\n")) << all[1].body.toStdString();
}

TEST_F(CaptureToPostService, AnAgentThatNeverAnswersEndsTheCaptureAtTheTimeLimit) {
    // The agent swallows every request from here on: the conversation never opens.
    support::control("agent/acks", QJsonObject{{"mode", "drop"}, {"count", 1000}});
    bool startEnded = false;
    auto hanging = runToAnyEnd(store->startAIConversation("w-team", "m-alice", agent, {general}), startEnded);

    PostStore& posting = makeQueue(std::chrono::seconds(2));
    support::runTask(posting.post("", {drawnText()}, teamWorkspace(), general), 120s);

    const PostItem& item = onlyItem();
    ASSERT_EQ(item.status.kind, PostItem::Status::Kind::failed);
    ASSERT_TRUE(item.status.error.has_value());
    EXPECT_EQ(item.status.error->kind(), PostError::Kind::conversationTimedOut);
    EXPECT_FALSE(item.postURL.has_value());
    // Recognition and the upload were done before the wait began.
    EXPECT_EQ(item.visionRecognizedTexts.size(), 1u);
    EXPECT_EQ(support::control("storage-objects").toArray().size(), 1);
    const auto& notes = shown(1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].body, QString::fromStdString("Capture failed!\n" + item.status.error->description()));
    EXPECT_FALSE(startEnded);
    ASSERT_EQ(dumps.size(), 1u);

    // A new connection ends the request left hanging on the old one.
    support::control("agent/acks", QJsonObject{{"mode", "normal"}});
    store->connectAIAgentSocket(true, false);
    EXPECT_TRUE(support::waitUntil([&] { return startEnded; }));
}

TEST_F(CaptureToPostService, AReplyWithoutALinkFailsTheCaptureAndSaysSo) {
    startConversation();
    PostStore& posting = makeQueue();
    support::control("agent/reply", QJsonObject{{"text", "I read the capture but could not file it."}});
    support::runTask(posting.post("", {drawnText()}, teamWorkspace(), general), 120s);

    const PostItem& item = onlyItem();
    ASSERT_EQ(item.status.kind, PostItem::Status::Kind::failed);
    ASSERT_TRUE(item.status.error.has_value());
    EXPECT_EQ(item.status.error->kind(), PostError::Kind::invalidReturnLink);
    EXPECT_FALSE(item.postURL.has_value());
    const auto& notes = shown(1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].summary, "Nuvlo Capture");
    EXPECT_EQ(notes[0].body, "Capture failed!\nThe link returned by server is invalid.");
}

}  // namespace
