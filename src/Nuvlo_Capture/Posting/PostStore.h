#pragma once

// The capture queue: one item for every capture sent during the run, carried through text
// recognition, PNG upload and the capture message to the AI agent's conversation, ending with
// the post's link (and a notification) or a failure (and a notification). Main thread only; the
// recognition and the encoding run on workers and report back here.

#include <QCoroTask>
#include <QFuture>
#include <QThread>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "Nuvlo_Capture/Posting/CaptureConversationStore.h"
#include "Nuvlo_Capture/Posting/PostItem.h"
#include "Nuvlo_Capture/Posting/QueuedCapture.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"

namespace orvane::ui {
class UserNotificationCenter;
}

namespace nuvlo::capture {

class CaptureQueue;
class CaptureUploader;
class TextRecognizer;
class UploadedImageCache;
class WindowManager;

class PostStore : public CapturePoster {
public:
    // The key of a notice's information that names the language package its click installs.
    static constexpr std::string_view kInstallLanguagePackageKey = "installLanguagePackage";

    using Message = core::AIAgentConversationSession::Message;

    struct Services {
        // Null: the queue makes its own Tesseract recogniser once, on a worker thread, when the
        // first capture needs its text read (the engines take tens of megabytes and a while to
        // load: not at start, and never on the main thread).
        TextRecognizer* recognizer = nullptr;
        // Where the queue's own recogniser's module is loaded from; the program's module folder
        // when empty (TextRecognizerModule::defaultFolder).
        QString recognitionModuleFolder;
        // The languages the user pinned the recognition to (Tesseract codes), asked before each
        // capture is read; none: the recogniser detects them. Never asked when null.
        std::function<std::vector<std::string>()> pinnedLanguages;
        CaptureUploader* uploader = nullptr;
        orvane::ui::UserNotificationCenter* notifications = nullptr;  // the shared center when null
        runtime::Clock* clock = nullptr;                               // the system clock when null
        UploadedImageCache* imageCache = nullptr;                      // the application's cache when null
        std::string agentConfigID;                                     // NuvloEnv's when empty
        std::string webAppDomain;                                      // NuvloEnv's when empty
        // How long a capture waits for the AI conversation to load before it fails.
        runtime::Duration conversationWait = std::chrono::seconds(30);
        // Where failures are written as a structured dump (standard output when null).
        std::function<void(const std::string&)> dump;
        // How long after the queue's last capture ends the recognition engines and the PNG
        // writer's buffers are let go (the next capture loads them again): a tray program idles
        // for hours between bursts of captures.
        runtime::Duration releaseAfterIdle = std::chrono::minutes(1);
        // Told how long each part of a capture took, on the system's steady clock: "recognition",
        // "png", "upload", "send" (from the later of recognition and upload to the message
        // handed to the store, with the wait for the conversation), "answer" (until the
        // agent's reply), "total"; and once, with the capture that loads it, "recognition-module"
        // (loading the text recognition module, part of that capture's recognition). Nothing
        // when null.
        std::function<void(std::string_view part, std::chrono::nanoseconds took)> partTimed;
        // Where captures wait on disk until their post link has come back; nothing is kept
        // when null. Set: start() loads the signed-in account's captures and carries them on.
        // Its file work runs on its own thread: the queue only asks and awaits.
        CaptureQueue* captureQueue = nullptr;
        // The queue on disk holds at most this many captures and bytes per account; a capture
        // that would go over is refused with a notification, nothing kept is ever dropped.
        int maxQueuedCaptures = 50;
        std::int64_t maxQueuedBytes = std::int64_t(256) << 20;
        // Kept captures whose attempt failed are tried again after this wait, doubled after each
        // failure up to the longest; at once on sign-in, network return and resume.
        runtime::Duration firstResumeWait = std::chrono::seconds(5);
        runtime::Duration longestResumeWait = std::chrono::minutes(5);
    };

    explicit PostStore(Services services);
    // New language data was installed: the queue's own recogniser (which lists the installed data
    // once) is made again by the next capture. A recognition running now ends as it began.
    void languageDataInstalled();
    // The notice that a capture showed text in `language` (its name), whose data is not
    // installed; its click installs `package`.
    void notifyMissingLanguage(const std::string& language, const std::string& package);
    // The install of `package` the user asked for did not happen: told in a notice, with why.
    void notifyLanguageNotInstalled(const std::string& package, const std::string& problem);
    ~PostStore() override;
    PostStore(const PostStore&) = delete;
    PostStore& operator=(const PostStore&) = delete;

    CaptureConversationStore* nuvloStore = nullptr;
    CaptureDestination* appStore = nullptr;
    WindowManager* windowManager = nullptr;  // kept for the windows; the queue does not use it
    runtime::ChangeSignal changed;
    runtime::Published<std::map<QUuid, PostItem>> postItems{changed};

    // Turns one capture into an item and carries it to the AI conversation. Never throws: every
    // failure ends in the item's failed state and a notification. No images: nothing happens.
    QCoro::Task<void> post(std::string text, std::vector<QImage> images, core::WorkspaceData workspace,
                           core::GroupData group) override;
    // Sends the item's capture again as a new item to the current workspace and group, after
    // removing the old item and its messages. Nothing without a current destination or item.
    // Sends a kept capture again; throws PostError::nothingToRetry, and keeps the item, when its
    // pixels were let go (a posted item).
    virtual QCoro::Task<void> retry(std::string itemID);
    // Whether Retry can send the item again: it is in the queue and still holds its pixels
    // (in memory or on disk).
    virtual bool canRetry(const std::string& itemID) const;
    // Whether the capture waits on disk (it survives a restart until it is posted or removed).
    bool isKept(const std::string& itemID) const { return kept_.contains(QUuid::fromString(QString::fromStdString(itemID))); }
    // Whether the capture did not go through yet and is sent again by itself (kept, nothing
    // asked of the user).
    bool waitsToBeSent(const std::string& itemID) const;
    // Takes a capture out of the queue, from memory and disk, with its row in the conversation.
    void remove(const std::string& itemID);

    // Follows the signed-in account (its captures on disk are loaded and carried on; another
    // account's are let go) from now on. Call once the stores are connected.
    void start();
    // The network is back or the machine woke up: kept captures are tried again at once.
    void resumeNow();
    // Loads the text recognition module (Tesseract's libraries) ahead of the first capture that
    // reads text, on a thread of its own at a low scheduling priority that ends once it is loaded;
    // the engines are not made (the English one alone would keep some 19 MiB more for as long as
    // the program idles). Only for a signed-in user, who alone posts: without one, at the next
    // sign-in. Once a run. `prepared` is told on the main thread how long the load took, once the
    // module is loaded.
    void prepareRecognizer(std::function<void(std::chrono::nanoseconds took)> prepared = {});
    // A capture is coming (its overlay is open, the user is selecting): the recogniser is made
    // and makes the engines of the user's languages ahead, off the main thread at a low priority,
    // so that the capture's reading finds them loaded. They go with the usual idle release, a
    // minute after the last capture, or after this call when no capture follows. Only for a
    // signed-in user.
    void prepareRecognitionEngines();
    // Whether a preparation has loaded the module.
    bool recognitionModulePrepared() const;
    // The failure text of a failed item in the queue.
    std::optional<std::string> failureText(const std::string& itemID) const;
    // Where the uploads leave their in-memory copies; the conversation reads them from here
    // until the uploaded files load.
    UploadedImageCache& imageCache() const;
    // Builds the capture message, waits for the conversation to load, sends it and reads the
    // post link out of the reply. Throws PostError or the store's errors.
    virtual QCoro::Task<void> sendCaptureMessage(Message userMessage, QUuid itemID, std::vector<std::string> imageURLs,
                                                 std::vector<QImage> images, core::WorkspaceData workspace,
                                                 core::GroupData group);

    // The recognised text of one image; throws the recogniser's error.
    QCoro::Task<std::string> recogizeText(QImage image);
    // Encodes and uploads the images one after another and gives their public URLs in order.
    QCoro::Task<std::vector<QUrl>> uploadImages(std::vector<QImage> images, QUuid itemID, core::UserInfo::UserData user,
                                                core::WorkspaceData workspace);

private:
    struct OwnRecognizer;
    // The given recogniser, or the queue's own once it has loaded; throws TextRecognitionError
    // when the queue's own could not load.
    QCoro::Task<TextRecognizer*> recognizer();
    void startLoadingOwnRecognizer();
    QString ownModuleFolder() const;
    QCoro::Task<void> recognizeImages(std::vector<QImage> images, QUuid itemID);
    QCoro::Task<void> waitForConversation();
    // Changes the item under `id` when it is still there: one published change.
    void updateItem(const QUuid& id, const std::function<void(PostItem&)>& change);
    bool contains(const QUuid& id) const { return postItems.get().contains(id); }
    void fail(const QUuid& id, const std::exception_ptr& error);
    void notify(const std::string& subtitle, const std::string& body, std::map<std::string, std::string> userInfo);
    void timed(std::string_view part, std::chrono::steady_clock::time_point since) const;
    // A capture entered the queue, or ended (posted or failed).
    void captureStarted();
    void captureEnded();
    void releaseIdleResources();
    // The queue on disk.
    void followAccount();
    QCoro::Task<void> loadKept(std::string account);
    void resumeAll();
    void scheduleResume();
    QCoro::Task<void> resume(QUuid id, bool byUser);
    QCoro::Task<std::optional<std::string>> findSent(const QueuedCapture& capture, bool& found);
    void keep(const QUuid& id);
    void forget(const QUuid& id);
    bool sameAccount() const;
    void showKeptRow(const QUuid& id, std::vector<QImage> images);
    QCoro::Task<void> showWaitingRow(QUuid id);
    void finishPosted(const QUuid& id, const std::optional<QUrl>& link);

    Services services_;
    runtime::Clock& clock_;
    std::shared_ptr<OwnRecognizer> ownRecognizer_;
    // The thread a preparation loads on (waited for as the queue goes), what it gives (the
    // nanoseconds the load took, -1 when it failed), and the wait for a sign-in before it.
    std::unique_ptr<QThread> preparing_;
    QFuture<std::int64_t> preparation_;
    bool preparationAsked_ = false;
    runtime::Subscription prepareOnSignIn_;
    // Gone with the queue: a recognition thread's word for the main thread checks it first.
    std::shared_ptr<PostStore*> alive_ = std::make_shared<PostStore*>(this);
    // When each item's recognition and upload were both done, until its message is sent.
    std::map<QUuid, std::chrono::steady_clock::time_point> sendStartedAt_;
    int capturesInQueue_ = 0;
    runtime::TimerHandle releaseTimer_;
    // The captures of the current account kept on disk, and those a task is carrying now.
    std::map<QUuid, QueuedCapture> kept_;
    std::map<QUuid, QueuedCapture> pendingNew_;
    std::set<QUuid> carrying_;
    // Kept captures of an account that signed out: an attempt still on its way when that
    // happened ends without a failure notice.
    std::set<QUuid> awaitingSignIn_;
    // The account each capture was taken under; it is sent under no other.
    std::map<QUuid, std::string> itemAccount_;
    std::optional<std::string> account_;
    // Counts the account changes: a load of the kept captures that finds another account chosen
    // when it is done is dropped.
    std::uint64_t accountEpoch_ = 0;
    runtime::Subscription storeChanges_;
    runtime::TimerHandle resumeTimer_;
    runtime::Duration resumeWait_{};
    bool resumeScheduled_ = false;
};

}  // namespace nuvlo::capture
