#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QLabel>

#include "Nuvlo_Capture/AISession/AISessionServices.h"
#include "Nuvlo_Capture/AISession/MessageRowView.h"
#include "Nuvlo_Capture/App/ModuleConstants.h"
#include "Nuvlo_Capture/Png/PngWriter.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/support/PipelineFakes.h"
#include "NuvloRuntime/ManualClock.h"
#include "OrvaneEssentials/DomainError.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::AISessionServices;
using nuvlo::capture::MessageRowView;
using nuvlo::capture::PostError;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using Kind = PostItem::Status::Kind;
using Message = nuvlo::core::AIAgentConversationSession::Message;
using nuvlo::testing::runTask;

constexpr const char* kAgent = "agent-config-1";

QImage image(int width, int height, QColor colour = QColor(40, 120, 200)) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

class CapturePipeline : public ::testing::Test {
protected:
    CapturePipeline() : queue(services()) {
        queue.nuvloStore = &store;
        store.signIn("user-1");
        store.loadConversation(kAgent);
        recognizer.textByWidth = {{1440, "first text"}, {800, "second text"}, {300, "third text"}};
        workspace.workspaceID = "ws-1";
        workspace.userMemberInfo.memberID = "member-1";
        group.groupID = "group-1";
        group.isWorkspacePublic = true;
    }

    PostStore::Services services() {
        PostStore::Services s;
        s.recognizer = &recognizer;
        s.uploader = &uploader;
        s.notifications = &center;
        s.clock = &clock;
        s.imageCache = &cache;
        s.agentConfigID = kAgent;
        s.webAppDomain = "web.test";
        s.dump = [this](const std::string& line) { dumps.push_back(line); };
        return s;
    }
    // The queue loads Tesseract itself from the build's recognition module.
    PostStore::Services servicesWithoutARecogniser() {
        PostStore::Services s = services();
        s.recognizer = nullptr;
        s.recognitionModuleFolder = QStringLiteral(NUVLO_MODULE_BUILD_DIR);
        return s;
    }

    void post(std::vector<QImage> images, std::string text = "look at this") {
        runTask(queue.post(std::move(text), std::move(images), workspace, group), &clock, 20ms);
    }

    std::size_t itemCount() const { return queue.postItems.get().size(); }

    const PostItem& onlyItem() {
        EXPECT_EQ(queue.postItems.get().size(), 1u);
        return queue.postItems.get().begin()->second;
    }

    std::vector<std::string> subtitles() const {
        std::vector<std::string> result;
        for (const auto& n : notifications.sent) result.push_back(n.subtitle);
        return result;
    }

    nuvlo::runtime::ManualClock clock;
    nuvlo::testing::FakeConversationStore store;
    nuvlo::testing::FakeRecognizer recognizer{clock};
    nuvlo::testing::FakeUploader uploader;
    nuvlo::testing::RecordingNotifications notifications;
    orvane::ui::UserNotificationCenter center{notifications};
    nuvlo::capture::UploadedImageCache cache;
    std::vector<std::string> dumps;
    PostStore queue;
    nuvlo::core::WorkspaceData workspace;
    nuvlo::core::GroupData group;
};

TEST_F(CapturePipeline, ACaptureBecomesAPostWithItsLinksTextsAndNotification) {
    post({image(1440, 900), image(800, 600)});

    const PostItem& item = onlyItem();
    EXPECT_EQ(item.status.kind, Kind::finished);
    ASSERT_TRUE(item.postURL.has_value());
    EXPECT_EQ(item.postURL->toString().toStdString(), "https://web.test/posts/1");
    EXPECT_EQ(item.userInputText, "look at this");
    EXPECT_EQ(item.visionRecognizedTexts, (std::vector<std::string>{"first text", "second text"}));
    // A post is not sent again: its pixels and PNG files are not kept.
    EXPECT_TRUE(item.cgImages.empty());
    EXPECT_TRUE(item.images.empty());
    EXPECT_TRUE(item.imagesData.empty());

    // Uploads: PNG files one after another, named by index under the user's and the workspace's folder.
    ASSERT_EQ(uploader.uploads.size(), 2u);
    EXPECT_TRUE(uploader.uploads[0].data.startsWith("\x89PNG"));
    EXPECT_EQ(uploader.uploads[0].fileTypeValues, (std::vector<std::string>{"user-1", "ws-1", "caputre_0"}));
    EXPECT_EQ(uploader.uploads[1].fileTypeValues.back(), "caputre_1");
    EXPECT_EQ(uploader.uploads[0].extension, "png");

    // The capture message.
    ASSERT_EQ(store.sent.size(), 1u);
    const auto& sent = store.sent[0];
    EXPECT_EQ(sent.agentConfigID, kAgent);
    EXPECT_EQ(sent.conversationType, nuvlo::core::AIAgentConversationSession::ConversationType::workspace);
    EXPECT_EQ(sent.workspaceID, "ws-1");
    EXPECT_EQ(sent.groupID, "group-1");
    EXPECT_EQ(sent.memberID, "member-1");
    EXPECT_TRUE(sent.isTeamGroup);
    EXPECT_EQ(sent.message.messageID, item.messageID());
    EXPECT_EQ(sent.message.status, Message::Status::generating);
    EXPECT_EQ(sent.message.source, std::string(nuvlo::capture::captureMessageSource));
    EXPECT_TRUE(sent.message.actionCards.empty());
    EXPECT_EQ(sent.message.text, "");
    EXPECT_NE(sent.message.replyToMessageID, sent.message.messageID);
    ASSERT_TRUE(sent.message.medias.has_value());
    EXPECT_EQ(*sent.message.medias,
              (std::vector<Message::Media>{Message::Media::url("https://assets.test/upload/0/caputre_0.png?width=1440&height=900"),
                                           Message::Media::url("https://assets.test/upload/1/caputre_1.png?width=800&height=600")}));
    EXPECT_EQ(sent.message.ocrs, (std::map<std::string, std::string>{{"0", "first text"}, {"1", "second text"}}));

    // The user's message stood in the conversation from the start under the item's ID; the
    // store's send replaced it with the capture message.
    ASSERT_EQ(store.held(kAgent).size(), 1u);
    EXPECT_EQ(store.held(kAgent)[0].messageID, item.messageID());

    ASSERT_EQ(notifications.sent.size(), 1u);
    EXPECT_EQ(notifications.sent[0].title, "Nuvlo Capture");
    EXPECT_EQ(notifications.sent[0].subtitle, "Captured successfully!");
    EXPECT_EQ(notifications.sent[0].body, "Click to view the post on web.test");
    EXPECT_EQ(notifications.sent[0].userInfo, (std::map<std::string, std::string>{{"link", "https://web.test/posts/1"}}));

    // Small copies for the conversation view: 400 points wide, proportionally high.
    const auto cached = cache.find("https://assets.test/upload/0/caputre_0.png");
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->size(), QSize(400, 250));
    EXPECT_TRUE(dumps.empty());
}

// A capture narrower than the copies is kept as it is: smoothed up to 400 points, a capture of a
// few pixels would show as a blur where the conversation draws it.
TEST_F(CapturePipeline, ACaptureNarrowerThanTheCopiesIsCachedAsItIs) {
    post({image(12, 12)});
    const auto cached = cache.find("https://assets.test/upload/0/caputre_0.png");
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->size(), QSize(12, 12));
}

TEST_F(CapturePipeline, TheUsersMessageShowsAtOnceWithTheLocalImages) {
    std::vector<Message> seen;
    recognizer.onRead = [&] {
        if (seen.empty()) seen = store.held(kAgent);
    };
    post({image(1440, 900)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, Message::Status::done);
    EXPECT_EQ(seen[0].messageID, onlyItem().messageID());
    ASSERT_TRUE(seen[0].medias.has_value());
    ASSERT_EQ(seen[0].medias->size(), 1u);
    const auto* local = std::get_if<Message::Media::Image>(&(*seen[0].medias)[0].value);
    ASSERT_TRUE(local && *local);
    EXPECT_EQ((*local)->width, 1440);
}

TEST_F(CapturePipeline, NoImagesChangesNothing) {
    post({});
    EXPECT_TRUE(queue.postItems.get().empty());
    EXPECT_TRUE(notifications.sent.empty());
    EXPECT_TRUE(store.held(kAgent).empty());
}

TEST_F(CapturePipeline, FailedChecksLeaveAFailedItemWithoutTextAndNotify) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        PostError::Kind kind;
        const char* body;
    };
    const std::vector<Case> cases{
        {"no store", [this] { queue.nuvloStore = nullptr; }, PostError::Kind::nuvloStoreNil, "Internal error."},
        {"signed out", [this] { store.user.reset(); }, PostError::Kind::unauthorize, "Unauthorized."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        queue.postItems.set({});
        notifications.sent.clear();
        queue.nuvloStore = &store;
        store.signIn();
        c.arrange();
        post({image(1440, 900)});
        const PostItem& item = onlyItem();
        EXPECT_EQ(item.status.kind, Kind::failed);
        ASSERT_TRUE(item.status.error.has_value());
        EXPECT_EQ(item.status.error->kind(), c.kind);
        EXPECT_FALSE(item.userInputText.has_value());
        EXPECT_TRUE(item.imagesData.empty());
        ASSERT_EQ(notifications.sent.size(), 1u);
        EXPECT_EQ(notifications.sent[0].title, "Nuvlo Capture");
        EXPECT_EQ(notifications.sent[0].subtitle, "Capture failed!");
        EXPECT_EQ(notifications.sent[0].body, c.body);
        EXPECT_TRUE(store.held(kAgent).empty());
    }
}

TEST_F(CapturePipeline, AnUploadFailureIsReportedOnlyAfterEveryImageWasRecognised) {
    uploader.failAt = 1;
    std::size_t notificationsWhenLastRead = 99;
    recognizer.onRead = [&] {
        if (recognizer.read.size() == 3) notificationsWhenLastRead = notifications.sent.size();
    };
    post({image(1440, 900), image(800, 600), image(300, 200)});

    EXPECT_EQ(notificationsWhenLastRead, 0u);
    const PostItem& item = onlyItem();
    EXPECT_EQ(item.visionRecognizedTexts, (std::vector<std::string>{"first text", "second text", "third text"}));
    EXPECT_EQ(item.imagesData.size(), 3u);
    // Failed: the pixels stay for Retry.
    ASSERT_EQ(item.cgImages.size(), 3u);
    EXPECT_EQ(item.cgImages[2].size(), QSize(300, 200));
    ASSERT_TRUE(item.status.error.has_value());
    EXPECT_EQ(item.status.error->kind(), PostError::Kind::unexpected);
    EXPECT_EQ(item.status.error->description(), "Unexpected error: The bucket refused the upload.");
    ASSERT_EQ(notifications.sent.size(), 1u);
    EXPECT_EQ(notifications.sent[0].body, "The bucket refused the upload.");
    // The first image stays uploaded and cached; nothing was sent to the agent.
    EXPECT_TRUE(cache.find("https://assets.test/upload/0/caputre_0.png").has_value());
    EXPECT_EQ(uploader.uploads.size(), 2u);
    EXPECT_TRUE(store.sent.empty());
    // The user's message, found by its ID, is marked failed.
    ASSERT_EQ(store.held(kAgent).size(), 1u);
    EXPECT_EQ(store.held(kAgent)[0].status, Message::Status::error);
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(dumps[0].find(item.messageID()), std::string::npos);
}

TEST_F(CapturePipeline, AGroupFailureMarksTheUsersMessageEvenWhenTheListWasReplaced) {
    uploader.failAt = 0;
    const Message other = Message::fromPayload(std::string("elsewhere"), std::nullopt);
    recognizer.onRead = [&] {
        // The conversation reloads while the capture runs: the message moves in the list.
        std::vector<Message> reloaded{other, other};
        reloaded.push_back(store.held(kAgent).back());
        store.loadConversation(kAgent, reloaded);
    };
    post({image(1440, 900)});
    const auto& held = store.held(kAgent);
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].status, Message::Status::done);
    EXPECT_EQ(held[1].status, Message::Status::done);
    EXPECT_EQ(held[2].status, Message::Status::error);
}

TEST_F(CapturePipeline, FailedRecognitionGivesAnEmptyTextAndTheCaptureGoesOn) {
    post({image(1440, 900), image(777, 600)});
    const PostItem& item = onlyItem();
    EXPECT_EQ(item.status.kind, Kind::finished);
    EXPECT_EQ(item.visionRecognizedTexts, (std::vector<std::string>{"first text", ""}));
    EXPECT_EQ(store.sent.at(0).message.ocrs, (std::map<std::string, std::string>{{"0", "first text"}, {"1", ""}}));
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(dumps[0].find("unreadable"), std::string::npos);
}

// One line of 28 px text the recognisers read surely: "Budget review at noon".
QImage budgetReviewLine() {
    QImage text(640, 80, QImage::Format_RGB32);
    text.fill(Qt::white);
    {
        QPainter painter(&text);
        QFont font("DejaVu Sans");
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(16, 52, "Budget review at noon");
    }
    return text;
}

// Without a recogniser the queue loads Tesseract itself, once, on a worker; two captures read
// their text with it.
TEST_F(CapturePipeline, WithoutARecogniserTheQueueReadsWithItsOwn) {
    PostStore ownQueue(servicesWithoutARecogniser());
    ownQueue.nuvloStore = &store;
    const QImage text = budgetReviewLine();
    for (int capture = 0; capture < 2; ++capture) {
        runTask(ownQueue.post("", {text}, workspace, group), &clock, 20ms, 120s);
    }
    ASSERT_EQ(ownQueue.postItems.get().size(), 2u);
    for (const auto& [id, item] : ownQueue.postItems.get()) {
        EXPECT_EQ(item.status.kind, Kind::finished);
        ASSERT_EQ(item.visionRecognizedTexts.size(), 1u);
        EXPECT_NE(item.visionRecognizedTexts[0].find("Budget review at noon"), std::string::npos)
            << item.visionRecognizedTexts[0];
    }
    EXPECT_TRUE(recognizer.read.empty());
}

// Prepared once the program has started: the recognition module is loaded for a signed-in user
// only (nobody else posts), before any capture, and once; the first capture reads with it.
TEST_F(CapturePipeline, APreparedModuleWaitsForASignInAndServesTheFirstCapture) {
    PostStore ownQueue(servicesWithoutARecogniser());
    ownQueue.nuvloStore = &store;
    const auto user = store.user;
    store.user.reset();
    int told = 0;
    ownQueue.prepareRecognizer([&](std::chrono::nanoseconds took) {
        ++told;
        EXPECT_GT(took.count(), 0);
    });
    nuvlo::testing::spin(300ms);
    EXPECT_FALSE(ownQueue.recognitionModulePrepared());
    EXPECT_EQ(told, 0);

    store.user = user;
    store.signal.notify();
    ASSERT_TRUE(nuvlo::testing::waitUntil([&] { return told == 1; }, 60s));
    EXPECT_TRUE(ownQueue.recognitionModulePrepared());
    // Asked again (a later sign-in, another call): nothing more is loaded.
    ownQueue.prepareRecognizer([&](std::chrono::nanoseconds) { ++told; });
    store.signal.notify();
    nuvlo::testing::spin(100ms);
    EXPECT_EQ(told, 1);

    const QImage text = budgetReviewLine();
    runTask(ownQueue.post("", {text}, workspace, group), &clock, 20ms, 120s);
    ASSERT_EQ(ownQueue.postItems.get().size(), 1u);
    const PostItem& item = ownQueue.postItems.get().begin()->second;
    EXPECT_EQ(item.status.kind, Kind::finished);
    ASSERT_EQ(item.visionRecognizedTexts.size(), 1u);
    EXPECT_NE(item.visionRecognizedTexts[0].find("Budget review at noon"), std::string::npos) << item.visionRecognizedTexts[0];
}

// A queue given a recogniser, or one nobody signs in to, prepares nothing; a module that cannot
// be loaded is no preparation; a queue that goes while its preparation loads waits for it.
TEST_F(CapturePipeline, APreparationLoadsNothingWithoutASignInAModuleOrOwnRecogniser) {
    queue.prepareRecognizer([](std::chrono::nanoseconds) { ADD_FAILURE() << "the given recogniser is used"; });
    PostStore::Services own = services();
    own.recognizer = nullptr;
    own.recognitionModuleFolder = QStringLiteral(NUVLO_MODULE_BUILD_DIR);
    store.user.reset();
    {
        PostStore ownQueue(own);
        ownQueue.nuvloStore = &store;
        ownQueue.prepareRecognizer([](std::chrono::nanoseconds) { ADD_FAILURE() << "nobody is signed in"; });
        nuvlo::testing::spin(200ms);
        EXPECT_FALSE(ownQueue.recognitionModulePrepared());
    }
    // That queue is gone: a later sign-in reaches no subscription of it.
    store.signIn("user-1");
    store.signal.notify();
    nuvlo::testing::spin(100ms);
    EXPECT_FALSE(queue.recognitionModulePrepared());
    {
        PostStore::Services missing = own;
        missing.recognitionModuleFolder = QStringLiteral("/nonexistent/modules");
        PostStore ownQueue(missing);
        ownQueue.nuvloStore = &store;
        ownQueue.prepareRecognizer([](std::chrono::nanoseconds) { ADD_FAILURE() << "there is no module"; });
        nuvlo::testing::spin(300ms);
        EXPECT_FALSE(ownQueue.recognitionModulePrepared());
    }
    nuvlo::testing::spin(50ms);
    {
        PostStore ownQueue(own);
        ownQueue.nuvloStore = &store;
        ownQueue.prepareRecognizer([](std::chrono::nanoseconds) {});
    }
}

TEST_F(CapturePipeline, SigningOutStopsReadingTheRemainingImages) {
    recognizer.onRead = [&] { store.user.reset(); };
    post({image(1440, 900), image(800, 600), image(300, 200)});
    EXPECT_EQ(recognizer.read, std::vector<int>{1440});
    EXPECT_EQ(onlyItem().visionRecognizedTexts, std::vector<std::string>{"first text"});
}

TEST_F(CapturePipeline, NoRecognisedTextAtAllFailsTheCapture) {
    // Signed out before the first image: nothing is read.
    bool first = true;
    auto subscription = queue.postItems.subscribe([&](const auto& items) {
        if (first && !items.empty() && items.begin()->second.status.kind == Kind::uploading) {
            first = false;
            store.user.reset();
        }
    });
    post({image(1440, 900)});
    ASSERT_TRUE(onlyItem().status.error.has_value());
    EXPECT_EQ(onlyItem().status.error->kind(), PostError::Kind::recognizeTextFailed);
    EXPECT_EQ(notifications.sent.at(0).body, "Recognize text failed.");
}

TEST_F(CapturePipeline, ARepliesWithoutOneLinkFailTheItemAndTellTheUser) {
    for (const char* reply : {"Saved it for you.", "See [the post](https://web.test/p/1) now",
                              "[one](https://web.test/p/1) [two](https://web.test/p/2)", "[run](javascript:alert(1))", ""}) {
        SCOPED_TRACE(reply);
        queue.postItems.set({});
        notifications.sent.clear();
        store.reply = reply;
        post({image(1440, 900)});
        const PostItem& item = onlyItem();
        ASSERT_TRUE(item.status.error.has_value());
        EXPECT_EQ(item.status.error->kind(), PostError::Kind::invalidReturnLink);
        EXPECT_FALSE(item.postURL.has_value());
        EXPECT_EQ(subtitles(), std::vector<std::string>{"Capture failed!"});
        EXPECT_EQ(notifications.sent.at(0).body, "The link returned by server is invalid.");
    }
}

TEST_F(CapturePipeline, TheMessageWaitsForTheConversationToLoad) {
    store.conversations.clear();
    auto running = queue.post("", {image(1440, 900)}, workspace, group);
    nuvlo::testing::waitUntil([&] { return onlyItem().visionRecognizedTexts.size() == 1; }, 5s);
    clock.advance(5s);
    nuvlo::testing::spin(50ms);
    clock.advance(5s);
    EXPECT_EQ(onlyItem().status.kind, Kind::uploading);
    EXPECT_TRUE(store.sent.empty());
    store.loadConversation(kAgent);
    runTask(std::move(running), &clock, 20ms);
    EXPECT_EQ(onlyItem().status.kind, Kind::finished);
    EXPECT_EQ(store.sent.size(), 1u);
}

TEST_F(CapturePipeline, AConversationThatNeverLoadsFailsTheCaptureAfterTheTimeLimit) {
    store.conversations.clear();
    runTask(queue.post("", {image(1440, 900)}, workspace, group), &clock, 1s);
    ASSERT_TRUE(onlyItem().status.error.has_value());
    EXPECT_EQ(onlyItem().status.error->kind(), PostError::Kind::conversationTimedOut);
    EXPECT_TRUE(store.sent.empty());
    EXPECT_EQ(notifications.sent.at(0).body, "The AI conversation did not load in time.");
}

TEST_F(CapturePipeline, AFailedSendIsReportedWithItsOwnText) {
    store.sendError = [] { throw std::runtime_error("no conversation session"); };
    post({image(1440, 900)});
    ASSERT_TRUE(onlyItem().status.error.has_value());
    EXPECT_EQ(onlyItem().status.error->description(), "Unexpected error: no conversation session");
    EXPECT_EQ(notifications.sent.at(0).body, "no conversation session");
}

TEST_F(CapturePipeline, TwoCapturesAreTwoItemsThatMoveOnTheirOwn) {
    auto first = queue.post("a", {image(1440, 900)}, workspace, group);
    auto second = queue.post("b", {image(800, 600)}, workspace, group);
    runTask(std::move(first), &clock, 20ms);
    runTask(std::move(second), &clock, 20ms);
    ASSERT_EQ(queue.postItems.get().size(), 2u);
    for (const auto& [id, item] : queue.postItems.get()) {
        EXPECT_EQ(item.status.kind, Kind::finished) << (item.status.error ? item.status.error->description() : "");
    }
    EXPECT_EQ(store.sent.size(), 2u);
}

// What a capture loads or leaves (the recognition engines, the PNG writer's strip buffers, the
// copies of its uploads) is let go once the queue has stayed empty for the set time: not while a
// capture runs, and a capture that comes before the time starts the wait again.
TEST_F(CapturePipeline, EnginesAndPngBuffersAreLetGoOnlyAfterTheQueueStaysEmpty) {
    const auto wait = std::chrono::minutes(1);
    // runTask moves the clock on in steps while a capture runs, and may take a step or two after
    // it ends: the checks keep a second's margin either side of the wait.
    const auto margin = std::chrono::seconds(1);
    ASSERT_EQ(services().releaseAfterIdle, wait);
    post({image(1440, 900)});
    EXPECT_GT(nuvlo::capture::PngWriter::keptBufferBytes(), 0u) << "the writer keeps its buffers between captures";
    clock.advance(wait - margin);
    EXPECT_EQ(recognizer.releases, 0);

    // A second capture within the wait: nothing is let go while it runs, nor until the whole wait
    // has passed after it ended.
    auto second = queue.post("b", {image(800, 600)}, workspace, group);
    clock.advance(2 * margin);
    EXPECT_EQ(recognizer.releases, 0);
    runTask(std::move(second), &clock, 20ms);
    EXPECT_EQ(itemCount(), 2u);
    clock.advance(wait - margin);
    EXPECT_EQ(recognizer.releases, 0);
    EXPECT_GT(nuvlo::capture::PngWriter::keptBufferBytes(), 0u);
    EXPECT_EQ(cache.size(), 2u) << "each capture's upload keeps a copy until the release";
    clock.advance(margin);
    EXPECT_EQ(recognizer.releases, 1);
    EXPECT_EQ(nuvlo::capture::PngWriter::keptBufferBytes(), 0u);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);

    // The next capture works as before and starts the wait again.
    post({image(300, 200)});
    clock.advance(wait);
    EXPECT_EQ(recognizer.releases, 2);
}

// An overlay opened asks for the engines ahead; whatever they hold is let go the set time later
// when no capture follows (the user cancelled), and a capture that follows keeps them until it
// has ended and the queue stayed empty. Nobody signed in: nothing is made.
TEST_F(CapturePipeline, EnginesMadeAheadForAnOverlayAreLetGoWhenNoCaptureFollows) {
    const auto wait = std::chrono::minutes(1);
    const auto margin = std::chrono::seconds(1);
    queue.prepareRecognitionEngines();
    EXPECT_EQ(recognizer.preparations, 1);
    clock.advance(wait - margin);
    EXPECT_EQ(recognizer.releases, 0);
    clock.advance(margin);
    EXPECT_EQ(recognizer.releases, 1);

    queue.prepareRecognitionEngines();
    EXPECT_EQ(recognizer.preparations, 2);
    clock.advance(wait - margin);
    auto capture = queue.post("a", {image(1440, 900)}, workspace, group);
    clock.advance(2 * margin);
    EXPECT_EQ(recognizer.releases, 1) << "not while the capture runs";
    runTask(std::move(capture), &clock, 20ms);
    EXPECT_EQ(recognizer.read, std::vector<int>{1440});
    clock.advance(wait + margin);
    EXPECT_EQ(recognizer.releases, 2);

    store.user.reset();
    queue.prepareRecognitionEngines();
    EXPECT_EQ(recognizer.preparations, 2);
}

// The parts of a capture are timed for the program's trace, each once.
TEST_F(CapturePipeline, EachPartOfACaptureIsTimedOnce) {
    std::vector<std::string> parts;
    PostStore::Services timedServices = services();
    timedServices.partTimed = [&](std::string_view part, std::chrono::nanoseconds took) {
        EXPECT_GE(took.count(), 0);
        parts.emplace_back(part);
    };
    PostStore timedQueue(std::move(timedServices));
    timedQueue.nuvloStore = &store;
    runTask(timedQueue.post("", {image(1440, 900)}, workspace, group), &clock, 20ms);
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(parts, (std::vector<std::string>{"answer", "png", "recognition", "send", "total", "upload"}));
}

class FixedDestination final : public nuvlo::capture::CaptureDestination {
public:
    std::optional<nuvlo::core::WorkspaceData> currentWorkspace() const override { return workspace; }
    std::optional<nuvlo::core::GroupData> currentGroup() const override { return group; }
    std::optional<nuvlo::core::WorkspaceData> workspace;
    std::optional<nuvlo::core::GroupData> group;
};

TEST_F(CapturePipeline, RetrySendsTheCaptureAgainToTheCurrentDestination) {
    FixedDestination destination;
    queue.appStore = &destination;
    queue.nuvloStore = nullptr;  // the first attempt fails before its checks
    post({image(1440, 900)}, "typed text");
    const std::string oldID = onlyItem().messageID();
    ASSERT_EQ(onlyItem().cgImages.size(), 1u) << "a failed item keeps its pixels for Retry";
    queue.nuvloStore = &store;
    // Another message carrying the same ID goes as well.
    Message stray = Message::fromPayload(std::string("x"), std::nullopt);
    stray.messageID = oldID;
    store.loadConversation(kAgent, {stray, stray});

    // No current group, or an ID that is not in the queue: nothing changes.
    destination.workspace = workspace;
    runTask(queue.retry(oldID), &clock, 20ms);
    destination.group = group;
    runTask(queue.retry("not-a-uuid"), &clock, 20ms);
    runTask(queue.retry("5F0B7E1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B"), &clock, 20ms);
    EXPECT_EQ(onlyItem().messageID(), oldID);

    destination.workspace->workspaceID = "ws-2";
    runTask(queue.retry(oldID), &clock, 20ms);
    const PostItem& item = onlyItem();
    EXPECT_NE(item.messageID(), oldID);
    EXPECT_EQ(item.status.kind, Kind::finished);
    // Failed before its text was stored: retried with the empty string.
    EXPECT_EQ(item.userInputText, "");
    EXPECT_EQ(store.sent.at(0).workspaceID, "ws-2");
    // The kept pixels went up again.
    ASSERT_EQ(store.sent.at(0).message.medias->size(), 1u);
    EXPECT_TRUE(std::get<std::string>(store.sent.at(0).message.medias->at(0).value).ends_with("?width=1440&height=900"));
    for (const Message& message : store.held(kAgent)) EXPECT_NE(message.messageID, oldID);
}

TEST_F(CapturePipeline, OnlyAKeptCaptureOffersRetryAndAPostedOneRefusesIt) {
    FixedDestination destination;
    destination.workspace = workspace;
    destination.group = group;
    queue.appStore = &destination;
    AISessionServices rowServices;
    rowServices.postStore = &queue;
    auto failedRow = [&](const std::string& itemID) {
        Message shown = Message::fromPayload(std::string("x"), std::nullopt);
        shown.messageID = itemID;
        shown.medias = std::vector<Message::Media>{Message::Media::url("https://cdn.example/a.png")};
        shown.status = Message::Status::error;
        return std::make_unique<MessageRowView>(shown, &rowServices);
    };

    // Failed before it was sent: the pixels are kept, Retry is offered under the failure's text.
    queue.nuvloStore = nullptr;
    post({image(300, 200)});
    const std::string failedID = onlyItem().messageID();
    EXPECT_TRUE(queue.canRetry(failedID));
    EXPECT_EQ(queue.failureText(failedID), "Internal error.");
    auto row = failedRow(failedID);
    ASSERT_NE(row->errorLine(), nullptr);
    EXPECT_NE(row->errorLine()->findChild<QWidget*>("retryButton"), nullptr);
    auto* detail = row->errorLine()->findChild<QLabel*>("errorDetail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->text(), "Internal error.");

    // Retried and posted: the pixels are let go, so no Retry, and a retry asked for anyway is
    // refused with its reason while the item stays.
    queue.nuvloStore = &store;
    runTask(queue.retry(failedID), &clock, 20ms);
    const std::string postedID = onlyItem().messageID();
    ASSERT_EQ(onlyItem().status.kind, Kind::finished);
    EXPECT_FALSE(queue.canRetry(postedID));
    EXPECT_EQ(failedRow(postedID)->errorLine()->findChild<QWidget*>("retryButton"), nullptr);
    try {
        runTask(queue.retry(postedID), &clock, 20ms);
        ADD_FAILURE() << "a retry without pixels went through";
    } catch (const PostError& error) {
        EXPECT_EQ(error.kind(), PostError::Kind::nothingToRetry);
    }
    EXPECT_EQ(onlyItem().messageID(), postedID);
    EXPECT_EQ(store.sent.size(), 1u);
}

TEST(PostError, DescriptionsAreTheTextsUsersSee) {
    const std::vector<std::pair<PostError, std::string>> cases{
        {PostError::nuvloStoreNil(), "Internal error."},
        {PostError::unauthorize(), "Unauthorized."},
        {PostError::noPostItem(), "Get current capture item failed."},
        {PostError::getImageDataFailed(), "Get captured image failed."},
        {PostError::recognizeTextFailed(), "Recognize text failed."},
        {PostError::invalidReturnLink(), "The link returned by server is invalid."},
        {PostError::conversationTimedOut(), "The AI conversation did not load in time."},
        {PostError::nothingToRetry(), "This capture can't be sent again: its image is no longer kept."},
        {PostError::unexpected(std::make_exception_ptr(std::runtime_error("disk full"))), "Unexpected error: disk full"},
        // A typed failure says what went wrong itself: no "Unexpected error" before a refused
        // connection.
        {PostError::unexpected(std::make_exception_ptr(orvane::essentials::DomainError(
             "HTTP", 1, "Connection refused by 127.0.0.1:18444."))),
         "Connection refused by 127.0.0.1:18444."},
        {PostError::unexpected(std::make_exception_ptr(orvane::essentials::DomainError("HTTP", 1, ""))), "Unexpected error: "},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(error.description(), text);
}

TEST(PostItemID, IsUpperCaseWithDashesAndNoBraces) {
    const QUuid id = QUuid::fromString(QStringLiteral("{5f0b7e1a-2c3d-4e5f-8a9b-0c1d2e3f4a5b}"));
    EXPECT_EQ(PostItem::idString(id), "5F0B7E1A-2C3D-4E5F-8A9B-0C1D2E3F4A5B");
}

// The notices of the recognition's language data: a missing script names the package its click
// installs (the application reads the package from the notice's key); a failed install says why
// and offers nothing to click.
TEST_F(CapturePipeline, LanguageNoticesNameThePackageToInstallOrWhyItWasNot) {
    queue.notifyMissingLanguage("Chinese (Simplified)", "tesseract-ocr-chi-sim");
    queue.notifyLanguageNotInstalled("tesseract-ocr-chi-sim", "no software service (PackageKit) runs on this desktop");
    ASSERT_EQ(notifications.sent.size(), 2u);
    EXPECT_EQ(notifications.sent[0].subtitle, "Chinese (Simplified) text can't be read yet");
    EXPECT_NE(notifications.sent[0].body.find("tesseract-ocr-chi-sim"), std::string::npos);
    EXPECT_EQ(notifications.sent[0].userInfo.at(std::string(PostStore::kInstallLanguagePackageKey)), "tesseract-ocr-chi-sim");
    EXPECT_EQ(notifications.sent[1].subtitle, "tesseract-ocr-chi-sim was not installed");
    EXPECT_EQ(notifications.sent[1].body, "no software service (PackageKit) runs on this desktop");
    EXPECT_FALSE(notifications.sent[1].userInfo.contains(std::string(PostStore::kInstallLanguagePackageKey)));
}

}  // namespace
