#pragma once

// The capture queue: one item for every capture sent during the run, carried through text
// recognition, PNG upload and the capture message to the AI agent's conversation, ending with
// the post's link (and a notification) or a failure (and a notification). Main thread only; the
// recognition and the encoding run on workers and report back here.

#include <QCoroTask>
#include <QImage>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "Nuvlo_Capture/Posting/CaptureConversationStore.h"
#include "Nuvlo_Capture/Posting/PostItem.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/Published.h"
#include "NuvloRuntime/TimerHandle.h"

namespace orvane::ui {
class UserNotificationCenter;
}

namespace nuvlo::capture {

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
        runtime::Duration releaseAfterIdle = std::chrono::minutes(2);
        // Told how long each part of a capture took, on the system's steady clock: "recognition",
        // "png", "upload", "send" (from the later of recognition and upload to the message
        // handed to the store, with the wait for the conversation), "answer" (until the
        // agent's reply), "total". Nothing when null.
        std::function<void(std::string_view part, std::chrono::nanoseconds took)> partTimed;
    };

    explicit PostStore(Services services);
    // New language data was installed: the queue's own recogniser (which lists the installed data
    // once) is made again by the next capture. A recognition running now ends as it began.
    void languageDataInstalled();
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
    // Whether Retry can send the item again: it is in the queue and still holds its pixels.
    virtual bool canRetry(const std::string& itemID) const;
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
    QCoro::Task<void> recognizeImages(std::vector<QImage> images, QUuid itemID);
    QCoro::Task<void> waitForConversation();
    // Changes the item under `id` when it is still there: one published change.
    void updateItem(const QUuid& id, const std::function<void(PostItem&)>& change);
    bool contains(const QUuid& id) const { return postItems.get().contains(id); }
    void fail(const QUuid& id, const std::exception_ptr& error);
    void notifyMissingLanguage(const std::string& script, const std::string& package);
    void notify(const std::string& subtitle, const std::string& body, std::map<std::string, std::string> userInfo);
    void timed(std::string_view part, std::chrono::steady_clock::time_point since) const;
    // A capture entered the queue, or ended (posted or failed).
    void captureStarted();
    void captureEnded();
    void releaseIdleResources();

    Services services_;
    runtime::Clock& clock_;
    std::shared_ptr<OwnRecognizer> ownRecognizer_;
    // Gone with the queue: a recognition thread's word for the main thread checks it first.
    std::shared_ptr<PostStore*> alive_ = std::make_shared<PostStore*>(this);
    // When each item's recognition and upload were both done, until its message is sent.
    std::map<QUuid, std::chrono::steady_clock::time_point> sendStartedAt_;
    int capturesInQueue_ = 0;
    runtime::TimerHandle releaseTimer_;
};

}  // namespace nuvlo::capture
