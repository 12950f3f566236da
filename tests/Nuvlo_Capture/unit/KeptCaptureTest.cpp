// The capture queue kept on disk, seen through the queue with fake stores and a folder of the
// test's own: a capture that did not post waits there, a new queue (the next run) carries it on
// under its own ID and object keys, a message that may have arrived is looked for before it is
// sent again, and an account never sees or sends another's captures.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Nuvlo_Capture/AISession/ConversationRows.h"
#include "Nuvlo_Capture/Posting/CaptureQueue.h"
#include "Nuvlo_Capture/Posting/CaptureQueueFolder.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/support/PipelineFakes.h"
#include "NuvloRuntime/ManualClock.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "NuvloRuntime/Logging.h"
#include "support/CapturingSink.h"
#include "support/MainThreadTurns.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::CaptureQueue;
using nuvlo::capture::CaptureQueueFolder;
using nuvlo::capture::ConversationRows;
using nuvlo::capture::PostItem;
using nuvlo::capture::PostStore;
using Kind = PostItem::Status::Kind;
using Message = nuvlo::core::AIAgentConversationSession::Message;
using nuvlo::testing::runTask;

constexpr const char* kAgent = "agent-config-1";

QImage image(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 170));
    return picture;
}

class KeptCaptures : public ::testing::Test {
protected:
    KeptCaptures() {
        recognizer.textByWidth = {{300, "ORBIT"}};
        workspace.workspaceID = "ws-1";
        workspace.userMemberInfo.memberID = "member-1";
        group.groupID = "group-1";
        group.isWorkspacePublic = true;
        store.signIn("user-1");
        store.loadConversation(kAgent);
        run = makeRun();
    }

    // One run of the program: a queue over the same folder.
    std::unique_ptr<PostStore> makeRun() {
        PostStore::Services s;
        s.recognizer = &recognizer;
        s.uploader = &uploader;
        s.notifications = &center;
        s.clock = &clock;
        s.imageCache = &cache;
        s.agentConfigID = kAgent;
        s.webAppDomain = "web.test";
        s.dump = [](const std::string&) {};
        s.captureQueue = &queue;
        s.maxQueuedCaptures = 3;
        auto queue = std::make_unique<PostStore>(std::move(s));
        queue->nuvloStore = &store;
        queue->start();
        return queue;
    }

    void post() { runTask(run->post("look", {image(300, 200)}, workspace, group), &clock, 20ms); }
    // Lets the queue's own tasks run, with the clock moving on.
    bool settle(const std::function<bool()>& done) {
        return nuvlo::testing::waitUntil([&] {
            clock.advance(100ms);
            return done();
        }, 10s);
    }
    std::size_t keptFiles() {
        queue.waitForIdle();
        CaptureQueueFolder probe(queue.root());
        probe.setAccount("user-1");
        return static_cast<std::size_t>(probe.usage().captures);
    }
    std::size_t sentCaptures() const { return store.sent.size(); }

    QTemporaryDir home;
    CaptureQueue queue{home.filePath("queue"), [] { return std::string("assets.test"); }};
    nuvlo::runtime::ManualClock clock;
    nuvlo::testing::FakeConversationStore store;
    nuvlo::testing::FakeRecognizer recognizer{clock};
    nuvlo::testing::FakeUploader uploader;
    nuvlo::testing::RecordingNotifications notifications;
    orvane::ui::UserNotificationCenter center{notifications};
    nuvlo::capture::UploadedImageCache cache;
    nuvlo::core::WorkspaceData workspace;
    nuvlo::core::GroupData group;
    std::unique_ptr<PostStore> run;
};

TEST_F(KeptCaptures, ACaptureThatDidNotPostIsSentByTheNextRunUnderTheSameKeysAndLeavesTheDisk) {
    store.sendError = [] { throw std::runtime_error("The AI agent did not answer in time."); };
    post();
    ASSERT_EQ(keptFiles(), 1u) << "kept after its failure";
    const std::string firstKey = uploader.uploads.at(0).key;

    // The next run, with an agent that answers: no click needed.
    store.sendError = nullptr;
    store.serviceMessages = std::vector<Message>{};  // the failed send never arrived
    run = makeRun();
    ASSERT_TRUE(settle([&] { return keptFiles() == 0; })) << "the kept capture was not sent";
    ASSERT_EQ(sentCaptures(), 2u) << "the failed send and the one of the next run";
    EXPECT_EQ(uploader.uploads.back().key, firstKey) << "stored again under the same key";
    EXPECT_EQ(store.sent[1].message.messageID, store.sent[0].message.messageID) << "the same capture, not a new one";
    EXPECT_EQ(store.sent[1].message.medias, store.sent[0].message.medias);
    EXPECT_EQ(store.sent[1].groupID, "group-1");
    EXPECT_EQ(notifications.sent.back().subtitle, "Captured successfully!");
}

// A start whose queue folder holds hostile files beside a capture that did not post: the start
// goes on while the folder is read, the sound capture posts once, and the main thread never
// spends long on a turn, whatever the files hold.
TEST_F(KeptCaptures, AHostileQueueFolderNeitherStallsTheStartNorKeepsTheSoundCaptureFromPosting) {
    store.sendError = [] { throw std::runtime_error("offline"); };
    post();
    ASSERT_EQ(keptFiles(), 1u);
    run.reset();
    const QString folder = queue.accountFolder("user-1");
    const QString pipe = home.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto named = [&](const char* suffix) { return folder + "/" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + suffix; };
    ASSERT_TRUE(QFile::link(pipe, named(".json")));
    ASSERT_TRUE(QFile::link("/dev/zero", named(".json")));
    {
        QFile sparse(named(".json"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(2) << 30));
    }

    store.sendError = nullptr;
    store.serviceMessages = std::vector<Message>{};
    nuvlo::testing::MainThreadTurns turns;
    run = makeRun();
    ASSERT_TRUE(settle([&] { return keptFiles() == 0; })) << "the sound capture did not post";
    EXPECT_EQ(sentCaptures(), 2u) << "the failed send and the one after the start";
    EXPECT_LT(turns.longest(), std::chrono::milliseconds(100));
    EXPECT_EQ(QDir(folder).entryList({"*.set-aside"}, QDir::Files | QDir::System).size(), 3);
}

// Whether a send that may have gone out is repeated depends on what the conversation holds.
TEST_F(KeptCaptures, AMessageThatMayHaveArrivedIsSentAgainOnlyWhenTheConversationLacksIt) {
    struct Case {
        const char* name;
        bool arrived;
        bool answered;
        std::size_t sendsAfter;
    };
    for (const Case& c : {Case{"arrived and answered", true, true, 1}, Case{"arrived, no answer yet", true, false, 1},
                          Case{"never arrived", false, false, 2}}) {
        SCOPED_TRACE(c.name);
        store.sent.clear();
        store.sendError = [] { throw std::runtime_error("the connection ended"); };
        post();
        ASSERT_EQ(store.sent.size(), 1u);
        std::vector<Message> service;
        if (c.arrived) {
            Message arrived = store.sent[0].message;
            arrived.messageID = "OTHER-ID";  // found by its picture address alone
            service.push_back(arrived);
            if (c.answered) {
                Message reply;
                reply.authorType = Message::AuthorType::assistant;
                reply.replyToMessageID = "OTHER-ID";
                reply.text = "[Capture](https://web.test/posts/7)";
                service.push_back(reply);
            }
        }
        store.serviceMessages = service;
        store.sendError = nullptr;
        run = makeRun();
        ASSERT_TRUE(settle([&] { return keptFiles() == 0; }));
        EXPECT_EQ(store.sent.size(), c.sendsAfter);
        bool finished = false;
        for (const auto& [id, item] : run->postItems.get()) finished = finished || item.status.kind == Kind::finished;
        EXPECT_TRUE(finished);
    }
}

TEST_F(KeptCaptures, AnotherAccountNeitherSeesNorSendsTheCapturesOfTheFirst) {
    store.sendError = [] { throw std::runtime_error("offline"); };
    post();
    ASSERT_EQ(run->postItems.get().size(), 1u);
    store.sendError = nullptr;
    store.serviceMessages = std::vector<Message>{};

    store.user.reset();
    store.signal.notify();
    store.signIn("user-2");
    store.signal.notify();
    run->resumeNow();
    nuvlo::testing::spin(300ms);
    clock.advance(10min);
    nuvlo::testing::spin(300ms);
    EXPECT_TRUE(run->postItems.get().empty()) << "the first account's capture is not shown";
    EXPECT_EQ(store.sent.size(), 1u) << "nothing sent under the second account";
    EXPECT_EQ(keptFiles(), 1u) << "it still waits for its account";

    store.user.reset();
    store.signal.notify();
    store.signIn("user-1");
    store.signal.notify();
    ASSERT_TRUE(settle([&] { return keptFiles() == 0; })) << "back under the first account it posts";
    EXPECT_EQ(store.sent.size(), 2u);
}

// The account signs out while a capture is on its way (the service no longer accepted the
// session): the attempt that fails meanwhile is no failure for the user, the capture waits on
// disk, and the account's next sign-in posts it.
TEST_F(KeptCaptures, ACaptureOnItsWayWhenItsAccountSignsOutWaitsSilentlyAndPostsAfterTheSignIn) {
    store.sendError = [&] {
        store.user.reset();
        store.signal.notify();
        throw std::runtime_error("The AI agent did not answer in time.");
    };
    post();
    store.sendError = nullptr;
    EXPECT_EQ(keptFiles(), 1u) << "the capture waits on disk";
    EXPECT_TRUE(notifications.sent.empty()) << "told of a failure: " << notifications.sent.back().body;
    EXPECT_TRUE(run->postItems.get().empty()) << "shown while signed out";

    store.serviceMessages = std::vector<Message>{};  // the send never arrived
    store.signIn("user-1");
    store.signal.notify();
    ASSERT_TRUE(settle([&] { return keptFiles() == 0; })) << "not posted after the sign-in";
    EXPECT_EQ(store.sent.size(), 2u);
    ASSERT_EQ(notifications.sent.size(), 1u);
    EXPECT_EQ(notifications.sent.back().subtitle, "Captured successfully!");
}

TEST_F(KeptCaptures, AFullQueueRefusesTheNewCaptureWithANotificationAndKeepsTheOthers) {
    store.sendError = [] { throw std::runtime_error("offline"); };
    for (int i = 0; i < 3; ++i) post();
    ASSERT_EQ(keptFiles(), 3u);
    const std::size_t before = notifications.sent.size();
    post();
    EXPECT_EQ(keptFiles(), 3u) << "nothing dropped to make room";
    ASSERT_EQ(notifications.sent.size(), before + 1);
    EXPECT_NE(notifications.sent.back().body.find("queue is full"), std::string::npos) << notifications.sent.back().body;
    EXPECT_EQ(run->postItems.get().size(), 3u) << "the refused capture is no item";
}

// An answer without a post link is not sent again by itself: after a restart the capture shows
// as a failed row whose Retry and Remove are the user's; Remove takes it off the disk.
TEST_F(KeptCaptures, ACaptureWaitingForTheUserShowsAfterARestartAndRemoveLetsItGo) {
    store.reply = "I could not make a post of this.";
    post();
    ASSERT_EQ(keptFiles(), 1u);
    store.reply = "[Your post](https://web.test/posts/1)";
    store.loadConversation(kAgent);  // the next run loads the conversation afresh
    run = makeRun();
    const auto row = [&]() -> const Message* {
        for (const Message& message : store.held(kAgent)) {
            if (message.medias && !message.medias->empty()) return &message;
        }
        return nullptr;
    };
    ASSERT_TRUE(settle([&] { return row() != nullptr; })) << "no row for the waiting capture";
    EXPECT_EQ(row()->status, Message::Status::error);
    const std::string id = row()->messageID;
    EXPECT_TRUE(run->isKept(id));
    EXPECT_TRUE(run->canRetry(id));
    clock.advance(10min);
    nuvlo::testing::spin(200ms);
    EXPECT_EQ(store.sent.size(), 1u) << "not sent again without the user";

    run->remove(id);
    EXPECT_EQ(keptFiles(), 0u);
    EXPECT_EQ(row(), nullptr);
    EXPECT_TRUE(run->postItems.get().empty());
}

// Retry of a waiting capture shows it going through its stages: its row stays, no longer marked
// failed while it is on its way, and its item is the one the conversation shows uploading.
TEST_F(KeptCaptures, RetryOfAWaitingCaptureShowsItsStagesInItsRow) {
    store.reply = "I could not make a post of this.";
    post();
    store.reply = "[Your post](https://web.test/posts/1)";
    store.loadConversation(kAgent);
    run = makeRun();
    const auto row = [&]() -> const Message* {
        for (const Message& message : store.held(kAgent)) {
            if (message.medias && !message.medias->empty()) return &message;
        }
        return nullptr;
    };
    ASSERT_TRUE(settle([&] { return row() != nullptr; }));
    const std::string id = row()->messageID;
    ASSERT_EQ(row()->status, Message::Status::error);
    // A capture taken after it, posted.
    clock.advance(1h);
    post();
    ASSERT_EQ(run->postItems.get().size(), 2u);

    std::vector<Kind> stages;
    bool uploadShown = false;
    std::optional<Message::Status> rowWhileUploading;
    const auto watching = run->changed.subscribe([&] {
        for (const auto& [itemID, item] : run->postItems.get()) {
            if (item.messageID() != id) continue;
            if (stages.empty() || stages.back() != item.status.kind) stages.push_back(item.status.kind);
            if (item.status.kind == Kind::uploading) {
                const auto shown = ConversationRows::displayedMessages(store.messages(kAgent), run->postItems.get());
                uploadShown = !shown.empty() && shown.back().authorType == Message::AuthorType::system;
                rowWhileUploading = row() ? std::optional(row()->status) : std::nullopt;
            }
        }
    });
    runTask(run->retry(id), &clock, 20ms);

    EXPECT_EQ(stages, (std::vector<Kind>{Kind::uploading, Kind::posting, Kind::finished}));
    EXPECT_TRUE(uploadShown) << "the conversation does not show the retried capture uploading";
    ASSERT_TRUE(rowWhileUploading) << "the row went away";
    EXPECT_NE(*rowWhileUploading, Message::Status::error) << "the row still shows the last failure";
    EXPECT_EQ(keptFiles(), 0u);
}

}  // namespace

// A capture the queue sends again by itself did not fail for the user: the notification says it
// is kept and will be sent, its row waits (no failure text, no red mark), the attempts during the
// outage leave it waiting rather than uploading, and the socket's words go to the log only.
TEST_F(KeptCaptures, ACaptureKeptDuringAnOutageSaysItWaitsAndKeepsTheDetailForTheLog) {
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    nuvlo::runtime::addLogSink(sink);
    const std::string detail = "connection failed: 127.0.0.1:18445: The remote host closed the connection";
    store.sendError = [&] { throw std::runtime_error(detail); };
    store.serviceMessages = std::vector<Message>{};  // none of the sends arrives
    post();
    nuvlo::runtime::removeLogSink(sink);

    ASSERT_EQ(notifications.sent.size(), 1u);
    EXPECT_EQ(notifications.sent[0].subtitle, "Capture not sent yet");
    EXPECT_EQ(notifications.sent[0].body, "It is kept and will be sent automatically.");
    ASSERT_EQ(run->postItems.get().size(), 1u);
    const PostItem item = run->postItems.get().begin()->second;
    EXPECT_EQ(item.status.kind, Kind::waiting);
    EXPECT_TRUE(run->waitsToBeSent(item.messageID()));
    EXPECT_FALSE(run->failureText(item.messageID())) << "the row would show the socket's words";
    bool logged = false;
    for (const auto& record : sink->records()) logged = logged || record.text.find(detail) != std::string::npos;
    EXPECT_TRUE(logged) << "the failure's detail is not in the log";

    // Tried again by itself while the outage lasts: still waiting, never a fresh upload row.
    std::vector<Kind> kinds;
    const auto watching = run->changed.subscribe([&] {
        for (const auto& [id, it] : run->postItems.get()) {
            if (kinds.empty() || kinds.back() != it.status.kind) kinds.push_back(it.status.kind);
        }
    });
    const std::size_t attempts = store.sent.size();
    ASSERT_TRUE(settle([&] { return store.sent.size() > attempts; })) << "not tried again";
    EXPECT_TRUE(std::find(kinds.begin(), kinds.end(), Kind::uploading) == kinds.end()) << "shown uploading again";
    EXPECT_EQ(notifications.sent.size(), 1u) << "every attempt told the user again";

    // The outage ends: posted, and said so.
    store.sendError = nullptr;
    ASSERT_TRUE(settle([&] { return keptFiles() == 0; }));
    EXPECT_EQ(run->postItems.get().begin()->second.status.kind, Kind::finished);
    EXPECT_EQ(notifications.sent.back().subtitle, "Captured successfully!");
}
