// A capture from the queue to a post: Alice's real store, signed in and talking to the local
// service's agent, receives the capture message; the agent files the post and answers with its
// link, which ends the item. The post holds the uploaded images and the recognised text.
#include <gtest/gtest.h>

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/StoreConversation.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/support/PipelineFakes.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "OrvaneUI/UserNotificationCenter.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using nuvlo::store::NuvloStore;
namespace support = nuvlo::testing;

QImage drawnText() {
    QImage image(760, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 70, "Invoices are due next Tuesday.");
    return image;
}

TEST(CaptureToPostService, TheAgentsReplyLinksThePostThatHoldsTheCapture) {
    support::resetService();
    QTemporaryDir settingsFolder;
    nuvlo::platform::UserDefaults defaults{settingsFolder.path().toStdString()};
    const nuvlo::store::Services services = support::localServices();
    NuvloStore store(support::localRepository(services), services, NuvloStore::Settings{&defaults});
    support::runTask(store.loginViaPassword(support::kAliceEmail, support::kAlicePassword));
    support::runTask(store.loadUserInfo());
    store.connectAIAgentSocket(false, false);
    ASSERT_TRUE(support::waitUntil(
        [&] { return store.aiAgentSocket().status() == nuvlo::store::NuvloAIAgentSocketClient::Status::connected; }));
    const std::string agent = nuvlo::core::NuvloEnv::agentConfigID();
    nuvlo::core::GroupData general;
    general.groupID = "g-general";
    general.name = "General";
    general.belongTo = "team";
    support::runTask(store.startAIConversation("w-team", "m-alice", agent, {general}));

    nuvlo::aws::NuvloAWSProvider::Options storage;
    const auto deployment = nuvlo::aws::ObjectStorageConfiguration::fromDeployment();
    storage.configuration = {deployment.region, deployment.identityPoolID, support::serviceURL("identity"),
                             support::serviceURL("resource")};
    const std::string assets = support::serviceHost("resource");
    storage.location = {[] { return std::string("nuvlo-test"); }, [assets] { return assets; }};
    nuvlo::aws::NuvloAWSProvider provider(storage);
    nuvlo::capture::AWSCaptureUploader uploader(&provider);
    nuvlo::capture::TesseractRecognizer recognizer;
    support::RecordingNotifications notifications;
    orvane::ui::UserNotificationCenter center(notifications);
    nuvlo::capture::UploadedImageCache cache;
    nuvlo::capture::StoreConversation conversation(store);

    PostStore::Services queueServices;
    queueServices.recognizer = &recognizer;
    queueServices.uploader = &uploader;
    queueServices.notifications = &center;
    queueServices.imageCache = &cache;
    queueServices.agentConfigID = agent;
    queueServices.webAppDomain = support::serviceHost("web");
    PostStore queue(queueServices);
    queue.nuvloStore = &conversation;

    nuvlo::core::WorkspaceData workspace;
    workspace.workspaceID = "w-team";
    workspace.userMemberInfo.memberID = "m-alice";
    support::runTask(queue.post("", {drawnText()}, workspace, general), 120s);

    ASSERT_EQ(queue.postItems.get().size(), 1u);
    const PostItem& item = queue.postItems.get().begin()->second;
    ASSERT_EQ(item.status.kind, PostItem::Status::Kind::finished)
        << (item.status.error ? item.status.error->description() : std::string());
    ASSERT_TRUE(item.postURL.has_value());
    const QString postID = item.postURL->path().section('/', -1);
    ASSERT_FALSE(postID.isEmpty()) << item.postURL->toString().toStdString();

    const QJsonObject answer = support::control("posts/get", QJsonObject{{"nuvloId", postID}}).toObject();
    ASSERT_TRUE(answer.contains("post")) << answer["error"].toString().toStdString();
    const QJsonObject post = answer["post"].toObject();
    EXPECT_EQ(post["workspaceId"].toString(), "w-team");
    EXPECT_EQ(post["groupId"].toString(), "g-general");
    bool hasImage = false;
    QString text;
    for (const auto& block : post["blocks"].toArray()) {
        const QJsonObject object = block.toObject();
        if (object["type"].toString() == "image") hasImage = true;
        for (const auto& element : object["elements"].toArray()) text += element.toObject()["text"].toString();
    }
    EXPECT_TRUE(hasImage);
    EXPECT_TRUE(text.contains("Invoices are due next Tuesday.")) << text.toStdString();
    ASSERT_FALSE(notifications.sent.empty());
    EXPECT_EQ(notifications.sent.back().subtitle, "Capture successfully!");
}

}  // namespace
