// A capture through the queue to the local service's object storage, with the real PNG writer,
// the real recogniser and the real storage client; the AI conversation is a fake. Every upload is
// fetched back from its public link and compared pixel for pixel with what was captured.
#include <gtest/gtest.h>

#include <QFont>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <regex>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/support/PipelineFakes.h"
#include "NuvloAWS/NuvloAWSProvider.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "Platform/Runtime/SystemClock.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using Message = nuvlo::core::AIAgentConversationSession::Message;

constexpr const char* kAgent = "agent-config-1";

QImage textCapture() {
    QImage image(720, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font("DejaVu Sans");
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(20, 60, "Quarterly numbers are ready for review.");
    painter.drawText(20, 110, "Ship the release on Friday.");
    return image;
}

QImage noisyCapture() {
    QImage image(333, 77, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb((x * 37) & 0xff, (y * 91) & 0xff, (x ^ y) & 0xff));
    }
    return image;
}

// The bytes at `url`, fetched over TLS that trusts only the local service's test authority.
QByteArray fetch(const QString& url) {
    const QByteArray caFile = qgetenv("NUVLO_EXTRA_CA_FILE");
    const auto authorities = QSslCertificate::fromPath(QString::fromLocal8Bit(caFile), QSsl::Pem);
    if (authorities.isEmpty()) throw nuvlo::testing::ServiceError("no test authority in NUVLO_EXTRA_CA_FILE");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(authorities);
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(tls);
    QNetworkReply* reply = network.get(request);
    EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return reply->isFinished(); }, 20s));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

class CapturePipelineService : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }

    static nuvlo::aws::NuvloAWSProvider::Options options() {
        nuvlo::aws::NuvloAWSProvider::Options options;
        const auto deployment = nuvlo::aws::ObjectStorageConfiguration::fromDeployment();
        options.configuration = {deployment.region, deployment.identityPoolID, nuvlo::testing::serviceURL("identity"),
                                 nuvlo::testing::serviceURL("resource")};
        const std::string assets = nuvlo::testing::serviceHost("resource");
        options.location = {[] { return std::string("nuvlo-test"); }, [assets] { return assets; }};
        return options;
    }
};

TEST_F(CapturePipelineService, UploadsComeBackPixelExactAndTheMessageLinksThem) {
    nuvlo::aws::NuvloAWSProvider provider(options());
    nuvlo::capture::AWSCaptureUploader uploader(&provider);
    nuvlo::capture::TesseractRecognizer recognizer;
    nuvlo::testing::FakeConversationStore store;
    store.signIn("user-7");
    store.loadConversation(kAgent);
    nuvlo::testing::RecordingNotifications notifications;
    orvane::ui::UserNotificationCenter center(notifications);
    nuvlo::capture::UploadedImageCache cache;

    PostStore::Services services;
    services.recognizer = &recognizer;
    services.uploader = &uploader;
    services.notifications = &center;
    services.imageCache = &cache;
    services.agentConfigID = kAgent;
    services.webAppDomain = "web.test";
    PostStore queue(services);
    queue.nuvloStore = &store;

    nuvlo::core::WorkspaceData workspace;
    workspace.workspaceID = "ws-3";
    workspace.userMemberInfo.memberID = "member-3";
    nuvlo::core::GroupData group;
    group.groupID = "group-3";
    const std::vector<QImage> captured{textCapture(), noisyCapture()};
    nuvlo::testing::runTask(queue.post("", captured, workspace, group), 120s);

    ASSERT_EQ(queue.postItems.get().size(), 1u);
    const PostItem& item = queue.postItems.get().begin()->second;
    ASSERT_EQ(item.status.kind, PostItem::Status::Kind::finished)
        << (item.status.error ? item.status.error->description() : std::string());
    // A post is not sent again: its pixels and PNG files are not kept.
    EXPECT_TRUE(item.cgImages.empty() && item.images.empty() && item.imagesData.empty());
    ASSERT_EQ(item.visionRecognizedTexts.size(), 2u);
    EXPECT_NE(item.visionRecognizedTexts[0].find("Ship the release on Friday."), std::string::npos)
        << item.visionRecognizedTexts[0];

    // The stored objects: PNG files under the user's and the workspace's folder, by index.
    const QJsonArray objects = nuvlo::testing::control("storage-objects").toArray();
    ASSERT_EQ(objects.size(), 2);
    const std::regex key(R"(upload/users/user-7/workspaces/ws-3/\d{13}/caputre_[01]\.png)");
    for (const auto& object : objects) {
        EXPECT_TRUE(std::regex_match(object.toObject()["key"].toString().toStdString(), key))
            << object.toObject()["key"].toString().toStdString();
        EXPECT_EQ(object.toObject()["contentType"].toString(), "image/png");
    }

    // Each link of the capture message fetches the image back, pixel for pixel.
    ASSERT_EQ(store.sent.size(), 1u);
    const auto& medias = *store.sent[0].message.medias;
    ASSERT_EQ(medias.size(), 2u);
    for (std::size_t i = 0; i < medias.size(); ++i) {
        const std::string link = std::get<std::string>(medias[i].value);
        const std::string size = "?width=" + std::to_string(captured[i].width()) + "&height=" + std::to_string(captured[i].height());
        ASSERT_TRUE(link.ends_with(size)) << link;
        const QByteArray file = fetch(QString::fromStdString(link));
        const QImage fetched = QImage::fromData(file, "PNG").convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(fetched, captured[i]) << "image " << i;
        EXPECT_TRUE(cache.find(QString::fromStdString(link.substr(0, link.size() - size.size()))).has_value());
    }
    EXPECT_EQ(notifications.sent.at(0).subtitle, "Captured successfully!");
}

}  // namespace
