#include "Nuvlo_Capture/Posting/PostStore.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPixmapCache>
#include <QPromise>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <algorithm>
#include <coroutine>
#include <set>
#include <cstdio>
#include <utility>

#include "Nuvlo_Capture/App/ModuleConstants.h"
#include "Nuvlo_Capture/Png/PngWriter.h"
#include "Nuvlo_Capture/Posting/CaptureMessage.h"
#include "Nuvlo_Capture/Posting/CaptureQueue.h"
#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Program/ProcessSettings.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "Nuvlo_Capture/Recognition/TextRecognizerModule.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::capture {

namespace {

// The typed failure a capture's attempt ended with (anything else is an unexpected one), and the
// text the queue shows for it.
PostError postErrorOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const PostError& e) {
        return e;
    } catch (...) {
    }
    return PostError::unexpected(error);
}

std::string failureTextOf(const PostError& postError, const std::exception_ptr& error) {
    return postError.kind() == PostError::Kind::unexpected ? PostError::describe(error) : postError.description();
}

constexpr const char* kNotificationTitle = "Nuvlo Capture";
constexpr const char* kPostedTitle = "Captured successfully!";
constexpr const char* kPostedBody = "Click to view the post on ";
constexpr const char* kWaitingTitle = "Capture not sent yet";
constexpr const char* kWaitingBody = "It is kept and will be sent automatically.";

// Suspends until `ready()` holds after a change of the store, or until the time limit runs out;
// gives whether it became ready. Resumes on a turn of its own, never inside the store's
// notification. Destroying the waiting coroutine ends the subscription and the timer.
class ChangeWait {
public:
    ChangeWait(runtime::ChangeSignal& signal, runtime::Clock& clock, runtime::Duration limit, std::function<bool()> ready)
        : signal_(signal), clock_(clock), limit_(limit), ready_(std::move(ready)) {}

    // What the coroutine awaits: a plain pointer, trivially copied and destroyed (the wait itself
    // stays a named local, out of reach of temporaries' lifetimes inside co_await).
    struct Awaiter {
        ChangeWait* wait;
        bool await_ready() const { return wait->ready(); }
        void await_suspend(std::coroutine_handle<> handle) const { wait->suspend(handle); }
        bool await_resume() const { return wait->resume(); }
    };
    Awaiter awaiter() { return Awaiter{this}; }

private:
    bool ready() { return satisfied_ = ready_(); }
    void suspend(std::coroutine_handle<> handle) {
        handle_ = handle;
        subscription_ = signal_.subscribe([this] {
            if (finished_ || !ready_()) return;
            finished_ = true;
            satisfied_ = true;
            wake_ = clock_.schedule(runtime::Duration::zero(), [this] { handle_.resume(); });
        });
        limit_timer_ = clock_.schedule(limit_, [this] {
            if (finished_) return;
            finished_ = true;
            handle_.resume();
        });
    }
    bool resume() {
        subscription_.cancel();
        return satisfied_;
    }

    runtime::ChangeSignal& signal_;
    runtime::Clock& clock_;
    runtime::Duration limit_;
    std::function<bool()> ready_;
    std::coroutine_handle<> handle_;
    runtime::Subscription subscription_;
    runtime::TimerHandle limit_timer_;
    runtime::TimerHandle wake_;
    bool finished_ = false;
    bool satisfied_ = false;
};

std::shared_ptr<const core::RGBAImage> rgbaCopy(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    auto copy = std::make_shared<core::RGBAImage>();
    copy->width = rgba.width();
    copy->height = rgba.height();
    copy->bytes.resize(static_cast<std::size_t>(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        std::memcpy(copy->bytes.data() + static_cast<std::size_t>(y) * rgba.width() * 4, rgba.constScanLine(y),
                    static_cast<std::size_t>(rgba.width()) * 4);
    }
    return copy;
}

// The in-memory copies the conversation shows at once, made on a worker thread: converting a
// full-screen capture would hold up the main thread for several milliseconds.
QCoro::Task<std::vector<PostStore::Message::Media>> localMedias(std::vector<QImage> images) {
    QFuture<std::vector<PostStore::Message::Media>> copying = QtConcurrent::run([images = std::move(images)] {
        std::vector<PostStore::Message::Media> medias;
        for (const QImage& image : images) medias.push_back(PostStore::Message::Media::image(rgbaCopy(image)));
        return medias;
    });
    co_return co_await copying;
}

// The 400-point-wide copy of an uploaded image, scaled on a worker thread for the same reason.
// A narrower image is kept as it is: smoothed up to 400 it would be a blur, and the conversation
// enlarges it as sharp pixels itself.
QCoro::Task<QImage> cacheCopy(QImage image) {
    QFuture<QImage> scaling = QtConcurrent::run([image = std::move(image)] {
        if (image.width() <= 400) return image;
        const int height = image.width() > 0 ? qRound(400.0 * image.height() / image.width()) : 0;
        return image.scaled(400, std::max(1, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
    co_return co_await scaling;
}

// A structured one-line dump: what failed, for which item.
std::string failureDump(const char* stage, const QUuid& id, const std::string& description) {
    std::string escaped;
    for (const char c : description) {
        if (c == '"' || c == '\\') escaped += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            escaped += ' ';
            continue;
        }
        escaped += c;
    }
    return std::string("capture ") + stage + " failed: {\"item\": \"" + PostItem::idString(id) + "\", \"error\": \"" +
           escaped + "\"}";
}

// Ends the capture's stay in the queue however its coroutine ends.
class InQueue {
public:
    explicit InQueue(std::function<void()> ended) : ended_(std::move(ended)) {}
    ~InQueue() { ended_(); }
    InQueue(const InQueue&) = delete;
    InQueue& operator=(const InQueue&) = delete;

private:
    std::function<void()> ended_;
};

using Steady = std::chrono::steady_clock;

}  // namespace

// The queue's own recogniser, loading or loaded on a worker thread.
struct PostStore::OwnRecognizer {
    struct Loaded {
        std::shared_ptr<TextRecognizer> recognizer;
        std::string error;
        // How long loading the recognition module took (the engines are loaded after it).
        std::chrono::nanoseconds moduleLoad{};
    };
    QFuture<Loaded> loading;
    bool moduleLoadTimed = false;
};

PostStore::PostStore(Services services)
    : services_(std::move(services)), clock_(services_.clock ? *services_.clock : platform::systemClock()) {
    if (services_.agentConfigID.empty()) services_.agentConfigID = core::NuvloEnv::agentConfigID();
    if (services_.webAppDomain.empty()) services_.webAppDomain = core::NuvloEnv::domain();
    if (!services_.dump) {
        services_.dump = [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stdout);
            std::fflush(stdout);
        };
    }
}

PostStore::~PostStore() {
    // A preparation still loading ends first: it holds no part of the queue, but the process must
    // not go on to its exit with Tesseract half loaded.
    if (preparing_) preparing_->wait();
}

void PostStore::updateItem(const QUuid& id, const std::function<void(PostItem&)>& change) {
    if (!contains(id)) return;
    postItems.modify([&](std::map<QUuid, PostItem>& items) {
        const auto found = items.find(id);
        if (found != items.end()) change(found->second);
    });
}

void PostStore::languageDataInstalled() { ownRecognizer_.reset(); }

void PostStore::notifyMissingLanguage(const std::string& language, const std::string& package) {
    // The notice's click offers the install (the application asks the desktop's software
    // service for the package named here).
    notify(language + " text can't be read yet",
           "Its language data is not installed: click to install " + package + ".",
           {{std::string(kInstallLanguagePackageKey), package}});
}

void PostStore::notifyLanguageNotInstalled(const std::string& package, const std::string& problem) {
    notify(package + " was not installed", problem, {});
}

void PostStore::notify(const std::string& subtitle, const std::string& body, std::map<std::string, std::string> userInfo) {
    orvane::ui::UserNotificationCenter& center =
        services_.notifications ? *services_.notifications : orvane::ui::UserNotificationCenter::shared();
    // A body may quote a peer (the agent's or a service's error text): a bounded part of it.
    center.sendNotification(kNotificationTitle, runtime::cutText(subtitle, 256), runtime::cutText(body), true, std::move(userInfo));
}

void PostStore::timed(std::string_view part, Steady::time_point since) const {
    if (services_.partTimed) services_.partTimed(part, Steady::now() - since);
}

void PostStore::captureStarted() {
    if (capturesInQueue_++ == 0) keepHeapEndsForCaptures(true);
    releaseTimer_.cancel();
}

void PostStore::captureEnded() {
    if (--capturesInQueue_ > 0) return;
    keepHeapEndsForCaptures(false);
    giveFreeHeapBack();
    releaseTimer_ = clock_.schedule(services_.releaseAfterIdle, [this] { releaseIdleResources(); });
}

void PostStore::releaseIdleResources() {
    if (capturesInQueue_ > 0) return;
    if (services_.recognizer) {
        services_.recognizer->releaseEngines();
    } else if (ownRecognizer_ && ownRecognizer_->loading.isFinished()) {
        const OwnRecognizer::Loaded loaded = ownRecognizer_->loading.result();
        if (loaded.recognizer) loaded.recognizer->releaseEngines();
    }
    PngWriter::releaseBuffers();
    // The copies stand in for uploads until their remote files load; a minute on, those are
    // there to load, and a copy no AI session window took (none is open) would stay for good.
    imageCache().clear();
    // Qt's process-wide cache of scaled pixmaps fills with entries nothing looks up again: every
    // overlay's toolbar draws its symbols anew and has them scaled, each under a key of its own,
    // until the cache's 10 MiB are full. What is still shown is scaled again as it is next drawn.
    QPixmapCache::clear();
    giveFreeHeapBack();
    giveThreadHeapEndsBack();
}

void PostStore::fail(const QUuid& id, const std::exception_ptr& error) {
    const PostError postError = postErrorOf(error);
    const std::string text = failureTextOf(postError, error);
    if (awaitingSignIn_.erase(id) > 0) {
        // Its account signed out while it was on its way (the service no longer accepted the
        // session, or the user signed out): it waits on disk for that account's next sign-in,
        // which carries it on. Nothing failed that the user has to act on.
        runtime::logger("CaptureQueue")->info("the capture {} waits for its account's sign-in: {}", PostItem::idString(id), text);
        // Its account is back already; the sign-in's resume passed it by while it was on its way.
        if (kept_.contains(id)) scheduleResume();
        return;
    }
    if (const auto found = kept_.find(id); found != kept_.end() && itemAccount_[id] == account_) {
        found->second.failure = text;
        found->second.waitsForUser = postError.kind() == PostError::Kind::getImageDataFailed;
        keep(id);
        if (!found->second.waitsForUser) {
            scheduleResume();
            // Nothing is lost and nothing is asked of the user: the notification says so, and
            // what stopped it (a host, a socket's words) goes to the log.
            runtime::logger("CaptureQueue")->warn("the capture {} is kept to be sent again: {}", PostItem::idString(id), text);
            notify(kWaitingTitle, kWaitingBody, {});
            updateItem(id, [&](PostItem& item) { item.status = PostItem::Status::waiting(postError); });
            services_.dump(failureDump("post", id, postError.description()));
            return;
        }
        notify("Capture failed!", text, {});
    } else {
        notify("Capture failed!", text, {});
    }
    updateItem(id, [&](PostItem& item) { item.status = PostItem::Status::failed(postError); });
    services_.dump(failureDump("post", id, postError.description()));
}

QCoro::Task<void> PostStore::post(std::string text, std::vector<QImage> images, core::WorkspaceData workspace,
                                  core::GroupData group) {
    if (images.empty()) co_return;
    if (services_.captureQueue && account_) {
        // Refused before anything is made of it: the captures already waiting are never dropped
        // to make room, and the user hears at once that this one was not kept.
        auto measuring = services_.captureQueue->usage(*account_);
        const auto usage = co_await measuring;
        if (!usage.ok()) runtime::logger("CaptureQueue")->error("the kept captures could not be counted: {}", usage.failure);
        if (usage.value.captures >= services_.maxQueuedCaptures || usage.value.bytes >= services_.maxQueuedBytes) {
            notify("Capture failed!", PostError::queueFull().description(), {});
            co_return;
        }
    }
    captureStarted();
    const InQueue inQueue([this] { captureEnded(); });
    const auto started = Steady::now();
    const QUuid id = QUuid::createUuid();
    // Carried by this task until it ends: a resume of the kept queue meanwhile (another
    // capture's back-off, the network returning) must not send it a second time.
    carrying_.insert(id);
    const InQueue carried([this, id] { carrying_.erase(id); });
    PostItem item;
    item.id = id;
    item.cgImages = images;
    item.images = images;
    item.createdAt = clock_.currentDate();
    postItems.modify([&](std::map<QUuid, PostItem>& items) { items.emplace(id, std::move(item)); });

    std::exception_ptr failure;
    bool groupFailure = false;
    bool messageShown = false;
    try {
        if (!nuvloStore) throw PostError::nuvloStoreNil();
        const std::optional<core::UserInfo> user = nuvloStore->signedInUser();
        if (!user) throw PostError::unauthorize();
        if (!contains(id)) throw PostError::noPostItem();
        updateItem(id, [&](PostItem& it) { it.userInputText = text; });
        updateItem(id, [&](PostItem& it) { it.status.kind = PostItem::Status::Kind::uploading; });
        itemAccount_[id] = user->user.id;
        if (services_.captureQueue && account_ == user->user.id) {
            // Written to disk as soon as its PNG files exist (uploadImages).
            QueuedCapture capture;
            capture.id = id;
            capture.createdAtMs = static_cast<std::int64_t>(clock_.currentDate().secondsSince1970() * 1000.0);
            capture.text = text;
            capture.destination = {workspace.workspaceID, workspace.userMemberInfo.memberID, group.groupID, group.isWorkspacePublic};
            for (const QImage& image : images) capture.pictures.push_back({image.width(), image.height()});
            pendingNew_[id] = std::move(capture);
        }

        // The user's message shows in the conversation at once, with the images held locally.
        Message userMessage = Message::fromUserCards({}, Message::Status::done, std::string(captureMessageSource));
        userMessage.messageID = PostItem::idString(id);
        userMessage.actionCards.clear();
        auto copying = localMedias(images);
        userMessage.medias = co_await copying;
        messageShown = nuvloStore->mutateMessages(services_.agentConfigID,
                                                  [&](std::vector<Message>& messages) { messages.push_back(userMessage); });

        // Recognition and uploads side by side; recognition always works through every image,
        // so an upload failure is handled only once it is done.
        std::vector<std::string> imageURLs;
        std::exception_ptr uploadFailure;
        auto recognition = recognizeImages(images, id);
        try {
            auto uploading = uploadImages(images, id, user->user, workspace);
            const std::vector<QUrl> urls = co_await uploading;
            for (const QUrl& url : urls) imageURLs.push_back(url.toString(QUrl::FullyEncoded).toStdString());
        } catch (...) {
            uploadFailure = std::current_exception();
        }
        co_await recognition;
        const auto bothDone = Steady::now();
        if (const auto found = kept_.find(id); found != kept_.end() && contains(id)) {
            found->second.recognizedTexts = postItems.get().at(id).visionRecognizedTexts;
            keep(id);
        }
        if (uploadFailure) {
            groupFailure = true;
            std::rethrow_exception(uploadFailure);
        }

        if (contains(id) && postItems.get().at(id).visionRecognizedTexts.empty()) throw PostError::recognizeTextFailed();

        // A short wait for the AI agent socket: a few turns of the event loop, then on in any state.
        for (int turn = 0; turn < 3 && !(nuvloStore && nuvloStore->isAIAgentSocketConnected()); ++turn) {
            co_await runtime::sleepFor(clock_, runtime::Duration::zero());
        }
        sendStartedAt_[id] = bothDone;
        auto sending = sendCaptureMessage(userMessage, id, imageURLs, images, workspace, group);
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    sendStartedAt_.erase(id);
    pendingNew_.erase(id);
    timed("total", started);
    if (!failure) co_return;
    if (groupFailure && messageShown && nuvloStore) {
        // Found by its ID: the list may have been replaced or reordered while the capture ran.
        const std::string messageID = PostItem::idString(id);
        nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
            for (Message& message : messages) {
                if (message.messageID == messageID) {
                    message.status = Message::Status::error;
                    break;
                }
            }
        });
    }
    fail(id, failure);
}

QCoro::Task<void> PostStore::retry(std::string itemID) {
    // A kept capture goes on where it stopped, under its own ID: its pictures keep their
    // addresses and the conversation is asked whether its message already arrived.
    if (const QUuid kept = QUuid::fromString(QString::fromStdString(itemID)); !kept.isNull() && kept_.contains(kept)) {
        auto resuming = resume(kept, true);
        co_await resuming;
        co_return;
    }
    if (!appStore) co_return;
    std::optional<core::WorkspaceData> workspace = appStore->currentWorkspace();
    std::optional<core::GroupData> group = appStore->currentGroup();
    if (!workspace || !group) co_return;
    const QUuid id = QUuid::fromString(QString::fromStdString(itemID));
    if (id.isNull() || !contains(id)) co_return;
    if (postItems.get().at(id).cgImages.empty()) throw PostError::nothingToRetry();
    PostItem removed = postItems.get().at(id);
    postItems.modify([&](std::map<QUuid, PostItem>& items) { items.erase(id); });
    if (nuvloStore) {
        nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
            std::erase_if(messages, [&](const Message& message) { return message.messageID == itemID; });
        });
    }
    auto posting = post(removed.userInputText.value_or(""), removed.cgImages, *workspace, *group);
    co_await posting;
}

bool PostStore::canRetry(const std::string& itemID) const {
    const QUuid id = QUuid::fromString(QString::fromStdString(itemID));
    return !id.isNull() && contains(id) && (kept_.contains(id) || !postItems.get().at(id).cgImages.empty());
}

bool PostStore::waitsToBeSent(const std::string& itemID) const {
    const QUuid id = QUuid::fromString(QString::fromStdString(itemID));
    return !id.isNull() && contains(id) && kept_.contains(id) && postItems.get().at(id).status.kind == PostItem::Status::Kind::waiting;
}

void PostStore::remove(const std::string& itemID) {
    const QUuid id = QUuid::fromString(QString::fromStdString(itemID));
    if (id.isNull()) return;
    if (kept_.contains(id)) forget(id);
    postItems.modify([&](std::map<QUuid, PostItem>& items) { items.erase(id); });
    if (nuvloStore) {
        nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
            std::erase_if(messages, [&](const Message& message) { return message.messageID == itemID; });
        });
    }
}

std::optional<std::string> PostStore::failureText(const std::string& itemID) const {
    const QUuid id = QUuid::fromString(QString::fromStdString(itemID));
    if (id.isNull() || !contains(id)) return std::nullopt;
    const PostItem::Status& status = postItems.get().at(id).status;
    if (status.kind != PostItem::Status::Kind::failed || !status.error) return std::nullopt;
    return status.error->description();
}

UploadedImageCache& PostStore::imageCache() const {
    return services_.imageCache ? *services_.imageCache : uploadedImageCache();
}

QCoro::Task<void> PostStore::waitForConversation() {
    const auto loaded = [this] {
        return nuvloStore && nuvloStore->messages(services_.agentConfigID).state() == orvane::essentials::LoadableState::loaded;
    };
    ChangeWait wait(nuvloStore->changed(), clock_, services_.conversationWait, loaded);
    const bool ready = co_await wait.awaiter();
    if (!ready) throw PostError::conversationTimedOut();
}

QCoro::Task<void> PostStore::sendCaptureMessage(Message userMessage, QUuid itemID, std::vector<std::string> imageURLs,
                                                std::vector<QImage> images, core::WorkspaceData workspace,
                                                core::GroupData group) {
    if (!nuvloStore) throw PostError::nuvloStoreNil();
    std::vector<std::string> links = captureImageLinks(imageURLs, images);
    std::map<std::string, std::string> ocrs;
    if (contains(itemID)) ocrs = captureOCRMap(postItems.get().at(itemID).visionRecognizedTexts);
    Message message = captureMessage(userMessage.messageID, std::move(links), std::move(ocrs));

    auto waiting = waitForConversation();
    co_await waiting;
    // Never under another account than the one the capture was taken under.
    if (const auto account = itemAccount_.find(itemID); account != itemAccount_.end()) {
        const std::optional<core::UserInfo> user = nuvloStore->signedInUser();
        if (!user || user->user.id != account->second) throw PostError::unauthorize();
    }
    updateItem(itemID, [](PostItem& item) { item.status.kind = PostItem::Status::Kind::posting; });
    if (const auto found = kept_.find(itemID); found != kept_.end()) {
        // From here on the message may arrive even when no answer comes back: a later attempt
        // looks for it in the conversation first.
        found->second.sendStarted = true;
        keep(itemID);
    }

    if (const auto found = sendStartedAt_.find(itemID); found != sendStartedAt_.end()) {
        timed("send", found->second);
        sendStartedAt_.erase(found);
    }
    const auto sent = Steady::now();
    auto sending = nuvloStore->sendAIMessage(message, services_.agentConfigID, core::AIAgentConversationSession::ConversationType::workspace,
                                             workspace.workspaceID, group.groupID, workspace.userMemberInfo.memberID,
                                             group.isWorkspacePublic);
    const std::string reply = co_await sending;
    timed("answer", sent);

    const std::optional<QUrl> link = postLinkOfReply(reply);
    if (!link) {
        // The user hears of it: without a link the capture did not become a post.
        const PostError error = PostError::invalidReturnLink();
        updateItem(itemID, [&](PostItem& item) { item.status = PostItem::Status::failed(error); });
        if (const auto found = kept_.find(itemID); found != kept_.end()) {
            // The agent has the message and answered it: sending it again by itself would only
            // ask the same; the user decides with Retry or Remove.
            found->second.failure = error.description();
            found->second.waitsForUser = true;
            keep(itemID);
        }
        notify("Capture failed!", error.description(), {});
        services_.dump(failureDump("post", itemID, error.description()));
        co_return;
    }
    if (kept_.contains(itemID)) forget(itemID);
    notify(kPostedTitle, kPostedBody + services_.webAppDomain,
           {{"link", link->toString(QUrl::FullyEncoded).toStdString()}});
    updateItem(itemID, [&](PostItem& item) { item.postURL = *link; });
    // A post is never sent again: its pixels and their encodings (several megabytes for each
    // screen-sized capture) go with it. A failed item keeps them for Retry.
    updateItem(itemID, [](PostItem& item) {
        item.status.kind = PostItem::Status::Kind::finished;
        item.cgImages = {};
        item.images = {};
        item.imagesData = {};
    });
}

void PostStore::startLoadingOwnRecognizer() {
    ownRecognizer_ = std::make_shared<OwnRecognizer>();
    TesseractRecognizer::Options options;
    // Told on a recognition thread; the notice is sent on the main thread while the queue lives.
    options.missingLanguage = [alive = std::weak_ptr<PostStore*>(alive_)](const std::string& language, const std::string& package) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, language, package] {
                if (const auto store = alive.lock()) (*store)->notifyMissingLanguage(language, package);
            },
            Qt::QueuedConnection);
    };
    ownRecognizer_->loading = QtConcurrent::run([options = std::move(options), moduleFolder = ownModuleFolder()] {
        OwnRecognizer::Loaded loaded;
        try {
            // The module, and Tesseract with it, is loaded here for good (TextRecognizerModule.h);
            // after a preparation it is loaded already, and this only finds it.
            const auto started = Steady::now();
            const std::shared_ptr<TextRecognizerModule> module = TextRecognizerModule::load(moduleFolder);
            loaded.moduleLoad = Steady::now() - started;
            loaded.recognizer = module->makeRecognizer(options);
        } catch (const std::exception& error) {
            loaded.error = error.what();
        }
        return loaded;
    });
}

QString PostStore::ownModuleFolder() const {
    return services_.recognitionModuleFolder.isEmpty() ? TextRecognizerModule::defaultFolder() : services_.recognitionModuleFolder;
}

void PostStore::prepareRecognizer(std::function<void(std::chrono::nanoseconds)> prepared) {
    if (preparationAsked_ || services_.recognizer || !nuvloStore) return;
    preparationAsked_ = true;
    const auto prepareWhenSignedIn = [this, prepared = std::move(prepared)] {
        if (preparing_ || !nuvloStore->signedInUser()) return;
        auto promise = std::make_shared<QPromise<std::int64_t>>();
        preparation_ = promise->future();
        if (prepared) {
            preparation_.then(QCoreApplication::instance(), [prepared](std::int64_t took) {
                if (took >= 0) prepared(std::chrono::nanoseconds(took));
            });
        }
        promise->start();
        // A thread of its own rather than a worker of the shared pool: its lowered priority goes
        // with it when it ends, and no later work (nor a thread it would make, which inherits its
        // priority) runs at it.
        preparing_.reset(QThread::create([promise, folder = ownModuleFolder()] {
            // Nice 10: beside busy programs of normal priority it gets a tenth of a core's time,
            // so the start of a session is not slowed, and on a quiet machine it runs at full
            // speed. No lower: a capture that comes meanwhile waits for the loader it holds, and a
            // thread cannot raise its priority again without privileges.
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
            const auto started = Steady::now();
            std::int64_t took = -1;
            try {
                // Stays loaded when the object goes (TextRecognizerModule.h).
                TextRecognizerModule::load(folder);
                took = std::chrono::nanoseconds(Steady::now() - started).count();
            } catch (const TextRecognizerModuleError&) {
                // Nothing prepared: the first capture loads it again, and its recognition reports
                // why it cannot.
            }
            promise->addResult(took);
            promise->finish();
        }));
        preparing_->setObjectName(QStringLiteral("recognizer-preparation"));
        preparing_->start();
    };
    prepareWhenSignedIn();
    if (preparing_) return;
    prepareOnSignIn_ = nuvloStore->changed().subscribe(prepareWhenSignedIn);
}

void PostStore::prepareRecognitionEngines() {
    if (!nuvloStore || !nuvloStore->signedInUser()) return;
    if (services_.recognizer) {
        services_.recognizer->prepareEngines();
    } else {
        if (!ownRecognizer_) startLoadingOwnRecognizer();
        // Held by the continuation: a failed load lets the queue's own go (recognizer()).
        ownRecognizer_->loading.then(QCoreApplication::instance(), [](const OwnRecognizer::Loaded& loaded) {
            if (loaded.recognizer) loaded.recognizer->prepareEngines();
        });
    }
    // A capture cancelled at once leaves the engines made for it to the idle release; a capture
    // that comes stops the clock until it ends, as ever.
    if (capturesInQueue_ == 0) releaseTimer_ = clock_.schedule(services_.releaseAfterIdle, [this] { releaseIdleResources(); });
}

bool PostStore::recognitionModulePrepared() const {
    // A future never started counts as finished, without a result.
    return preparing_ && preparation_.isFinished() && preparation_.resultCount() > 0 && preparation_.result() >= 0;
}

QCoro::Task<TextRecognizer*> PostStore::recognizer() {
    if (services_.recognizer) co_return services_.recognizer;
    if (!ownRecognizer_) startLoadingOwnRecognizer();
    QFuture<OwnRecognizer::Loaded> loading = ownRecognizer_->loading;
    const OwnRecognizer::Loaded loaded = co_await loading;
    if (ownRecognizer_ && !std::exchange(ownRecognizer_->moduleLoadTimed, true) && services_.partTimed) {
        services_.partTimed("recognition-module", loaded.moduleLoad);
    }
    if (!loaded.recognizer) {
        // Tried again by the next capture: the language data may have been installed meanwhile.
        ownRecognizer_.reset();
        throw TextRecognitionError(loaded.error);
    }
    co_return loaded.recognizer.get();
}

QCoro::Task<std::string> PostStore::recogizeText(QImage image) {
    auto finding = recognizer();
    TextRecognizer* engine = co_await finding;
    if (services_.pinnedLanguages) engine->pinLanguages(services_.pinnedLanguages());
    auto reading = engine->recognize(std::move(image));
    co_return co_await reading;
}

QCoro::Task<void> PostStore::recognizeImages(std::vector<QImage> images, QUuid itemID) {
    const auto started = Steady::now();
    for (const QImage& image : images) {
        // After sign-out nothing more of this capture is read: the remaining images are dropped.
        if (!nuvloStore || !nuvloStore->signedInUser()) co_return;
        std::string text;
        try {
            auto reading = recogizeText(image);
            text = co_await reading;
        } catch (...) {
            services_.dump(failureDump("text recognition", itemID, PostError::describe(std::current_exception())));
        }
        updateItem(itemID, [&](PostItem& item) { item.visionRecognizedTexts.push_back(text); });
    }
    timed("recognition", started);
}

QCoro::Task<std::vector<QUrl>> PostStore::uploadImages(std::vector<QImage> images, QUuid itemID,
                                                       core::UserInfo::UserData user, core::WorkspaceData workspace) {
    std::vector<QByteArray> encodings;
    const auto encodingStarted = Steady::now();
    for (const QImage& image : images) {
        auto encoding = pngDataOnWorker(image);
        std::optional<QByteArray> data = co_await encoding;
        if (data) encodings.push_back(std::move(*data));
    }
    if (encodings.size() != images.size()) throw PostError::getImageDataFailed();
    timed("png", encodingStarted);
    updateItem(itemID, [&](PostItem& item) { item.imagesData = encodings; });
    if (const auto pending = pendingNew_.find(itemID); pending != pendingNew_.end() && services_.captureQueue && account_) {
        QueuedCapture capture = std::move(pending->second);
        pendingNew_.erase(pending);
        const std::string account = *account_;
        std::int64_t bytes = 0;
        for (const QByteArray& encoding : encodings) bytes += encoding.size();
        auto measuring = services_.captureQueue->usage(account);
        const auto usage = co_await measuring;
        if (usage.value.bytes + bytes > services_.maxQueuedBytes) throw PostError::queueFull();
        auto saving = services_.captureQueue->saveNew(account, capture, encodings);
        const std::string failure = co_await saving;
        if (failure.empty() && account_ == account) {
            kept_[itemID] = std::move(capture);
        } else if (!failure.empty()) {
            // The capture still goes out from memory; only a crash before its post would lose it.
            runtime::logger("CaptureQueue")->error("the capture could not be kept on disk: {}", failure);
        }
    }

    if (!services_.uploader) throw PostError::unexpected(std::make_exception_ptr(std::logic_error("no uploader")));
    UploadedImageCache& cache = imageCache();
    std::vector<QUrl> urls;
    Steady::duration uploading{};
    for (std::size_t i = 0; i < images.size(); ++i) {
        aws::FileType fileType = aws::FileType::resource(user.id, workspace.workspaceID, "caputre_" + std::to_string(i));
        if (const auto found = kept_.find(itemID); found != kept_.end()) {
            fileType = fileType.keyedAt(runtime::Date::fromSecondsSince1970(static_cast<double>(found->second.createdAtMs) / 1000.0));
        }
        const auto uploadStarted = Steady::now();
        auto upload = services_.uploader->upload(encodings[i], std::move(fileType), "png");
        const QUrl url = co_await upload;
        uploading += Steady::now() - uploadStarted;
        auto scaling = cacheCopy(images[i]);
        QImage small = co_await scaling;
        cache.insert(url.toString(QUrl::FullyEncoded), std::move(small));
        urls.push_back(url);
        if (const auto found = kept_.find(itemID); found != kept_.end() && found->second.uploadedURLs.size() == i) {
            found->second.uploadedURLs.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            keep(itemID);
        }
    }
    if (services_.partTimed) services_.partTimed("upload", uploading);
    co_return urls;
}

void PostStore::start() {
    if (!services_.captureQueue || !nuvloStore) return;
    resumeWait_ = services_.firstResumeWait;
    storeChanges_ = nuvloStore->changed().subscribe([this] { followAccount(); });
    followAccount();
}

void PostStore::resumeNow() {
    if (!services_.captureQueue) return;
    resumeWait_ = services_.firstResumeWait;
    resumeTimer_.cancel();
    resumeScheduled_ = false;
    resumeAll();
}

bool PostStore::sameAccount() const {
    const std::optional<core::UserInfo> user = nuvloStore ? nuvloStore->signedInUser() : std::nullopt;
    return user && account_ && user->user.id == *account_;
}

void PostStore::followAccount() {
    const std::optional<core::UserInfo> user = nuvloStore ? nuvloStore->signedInUser() : std::nullopt;
    std::optional<std::string> account;
    if (user && !user->user.id.empty()) account = user->user.id;
    if (account == account_) return;
    // The previous account's captures leave the window; their files stay for its next sign-in.
    postItems.modify([&](std::map<QUuid, PostItem>& items) {
        for (const auto& [id, capture] : kept_) items.erase(id);
    });
    for (const auto& [id, capture] : kept_) awaitingSignIn_.insert(id);
    kept_.clear();
    pendingNew_.clear();
    resumeTimer_.cancel();
    resumeScheduled_ = false;
    account_ = account;
    ++accountEpoch_;
    if (!account) return;
    auto loading = loadKept(*account);
}

QCoro::Task<void> PostStore::loadKept(std::string account) {
    const std::uint64_t epoch = accountEpoch_;
    const std::weak_ptr<PostStore*> alive = alive_;
    // The folder is read on the queue's thread: whatever it holds, the start goes on meanwhile.
    auto reading = services_.captureQueue->load(account);
    auto outcome = co_await reading;
    if (alive.expired() || epoch != accountEpoch_ || account_ != account) co_return;  // gone, or another account meanwhile
    if (!outcome.ok()) runtime::logger("CaptureQueue")->error("the kept captures could not be read: {}", outcome.failure);
    std::vector<QueuedCapture>& loaded = outcome.value;
    postItems.modify([&](std::map<QUuid, PostItem>& items) {
        for (const QueuedCapture& capture : loaded) {
            PostItem item;
            item.id = capture.id;
            item.userInputText = capture.text;
            item.createdAt = runtime::Date::fromSecondsSince1970(static_cast<double>(capture.createdAtMs) / 1000.0);
            if (capture.failure) item.status = PostItem::Status::failed(PostError::earlier(*capture.failure));
            if (capture.recognizedTexts) item.visionRecognizedTexts = *capture.recognizedTexts;
            items.insert_or_assign(capture.id, std::move(item));
        }
    });
    for (QueuedCapture& capture : loaded) {
        itemAccount_[capture.id] = account;
        kept_.emplace(capture.id, std::move(capture));
    }
    resumeWait_ = services_.firstResumeWait;
    resumeAll();
    // What waits for the user is not tried again by itself: its row, with Retry and Remove,
    // shows once the conversation has loaded.
    for (const auto& [id, capture] : kept_) {
        if (!capture.waitsForUser) continue;
        auto showing = showWaitingRow(id);
    }
}

QCoro::Task<void> PostStore::showWaitingRow(QUuid id) {
    const auto loaded = [this] {
        return nuvloStore && nuvloStore->messages(services_.agentConfigID).state() == orvane::essentials::LoadableState::loaded;
    };
    ChangeWait wait(nuvloStore->changed(), clock_, services_.conversationWait, loaded);
    if (!co_await wait.awaiter() || !kept_.contains(id) || !account_) co_return;
    auto reading = services_.captureQueue->pictures(*account_, kept_.at(id));
    auto read = co_await reading;
    if (!read.ok()) {
        runtime::logger("CaptureQueue")->warn("the kept capture {} cannot be shown: {}", PostItem::idString(id), read.failure);
        co_return;
    }
    std::vector<QByteArray> pngs = std::move(read.value);
    QFuture<std::vector<PostStore::Message::Media>> copying = QtConcurrent::run([pngs] {
        std::vector<PostStore::Message::Media> medias;
        for (const QByteArray& png : pngs) medias.push_back(PostStore::Message::Media::image(rgbaCopy(QImage::fromData(png, "PNG"))));
        return medias;
    });
    Message row = Message::fromUserCards({}, Message::Status::error, std::string(captureMessageSource));
    row.messageID = PostItem::idString(id);
    row.actionCards.clear();
    row.medias = co_await copying;
    if (!kept_.contains(id) || !nuvloStore) co_return;
    nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
        for (const Message& message : messages) {
            if (message.messageID == row.messageID) return;
        }
        messages.push_back(row);
    });
}

void PostStore::resumeAll() {
    std::vector<QUuid> ids;
    for (const auto& [id, capture] : kept_) {
        if (!capture.waitsForUser && !carrying_.contains(id)) ids.push_back(id);
    }
    // Oldest first: the conversation keeps the order they were taken in.
    std::sort(ids.begin(), ids.end(), [&](const QUuid& a, const QUuid& b) { return kept_.at(a).createdAtMs < kept_.at(b).createdAtMs; });
    [](PostStore* self, std::vector<QUuid> order) -> QCoro::Task<void> {
        for (const QUuid& id : order) {
            auto resuming = self->resume(id, false);
            co_await resuming;
        }
    }(this, std::move(ids));
}

void PostStore::scheduleResume() {
    if (resumeScheduled_) return;
    resumeScheduled_ = true;
    resumeTimer_ = clock_.schedule(resumeWait_, [this] {
        resumeScheduled_ = false;
        resumeAll();
    });
    resumeWait_ = std::min(resumeWait_ * 2, services_.longestResumeWait);
}

void PostStore::keep(const QUuid& id) {
    const auto found = kept_.find(id);
    if (found == kept_.end() || !services_.captureQueue) return;
    const auto account = itemAccount_.find(id);
    if (account == itemAccount_.end()) return;
    // Written in the order asked, after the capture's pictures; a failure is logged there.
    services_.captureQueue->save(account->second, found->second);
}

void PostStore::forget(const QUuid& id) {
    kept_.erase(id);
    awaitingSignIn_.erase(id);
    if (!services_.captureQueue) return;
    if (const auto account = itemAccount_.find(id); account != itemAccount_.end()) {
        services_.captureQueue->remove(account->second, id);
    } else if (account_) {
        services_.captureQueue->remove(*account_, id);
    }
    resumeWait_ = services_.firstResumeWait;
}

void PostStore::showKeptRow(const QUuid& id, std::vector<QImage> images) {
    if (!nuvloStore) return;
    const std::string messageID = PostItem::idString(id);
    const auto held = nuvloStore->messages(services_.agentConfigID).data();
    if (!held) return;
    for (const Message& message : *held) {
        if (message.messageID == messageID) return;
    }
    [](PostStore* self, std::string messageID, std::vector<QImage> pictures) -> QCoro::Task<void> {
        Message row = Message::fromUserCards({}, Message::Status::done, std::string(captureMessageSource));
        row.messageID = messageID;
        row.actionCards.clear();
        auto copying = localMedias(std::move(pictures));
        row.medias = co_await copying;
        if (!self->nuvloStore) co_return;
        self->nuvloStore->mutateMessages(self->services_.agentConfigID, [&](std::vector<Message>& messages) {
            for (const Message& message : messages) {
                if (message.messageID == messageID) return;
            }
            messages.push_back(row);
        });
    }(this, messageID, std::move(images));
}

QCoro::Task<std::optional<std::string>> PostStore::findSent(const QueuedCapture& capture, bool& found) {
    found = false;
    auto fetching = nuvloStore->recentMessages(services_.agentConfigID);
    const std::vector<Message> messages = co_await fetching;
    const std::string messageID = PostItem::idString(capture.id);
    // An address is compared without its query (the message adds the picture's size there).
    const auto base = [](const std::string& url) { return url.substr(0, url.find('?')); };
    std::set<std::string> addresses;
    for (const std::string& url : capture.uploadedURLs) addresses.insert(base(url));
    for (const Message& message : messages) {
        if (message.authorType != Message::AuthorType::user) continue;
        bool same = message.messageID == messageID;
        for (const Message::Media& media : message.medias.value_or(std::vector<Message::Media>{})) {
            const auto* url = std::get_if<std::string>(&media.value);
            if (url && addresses.contains(base(*url))) same = true;
        }
        if (!same) continue;
        found = true;
        for (const Message& reply : messages) {
            if (reply.authorType != Message::AuthorType::assistant || reply.replyToMessageID != message.messageID) continue;
            if (const std::optional<QUrl> link = postLinkOfReply(reply.text)) co_return link->toString(QUrl::FullyEncoded).toStdString();
        }
    }
    co_return std::nullopt;
}

void PostStore::finishPosted(const QUuid& id, const std::optional<QUrl>& link) {
    forget(id);
    if (link) {
        notify(kPostedTitle, kPostedBody + services_.webAppDomain,
               {{"link", link->toString(QUrl::FullyEncoded).toStdString()}});
    } else {
        notify(kPostedTitle, "The capture reached the AI agent.", {});
    }
    updateItem(id, [&](PostItem& item) {
        if (link) item.postURL = *link;
        item.status = PostItem::Status{};
        item.status.kind = PostItem::Status::Kind::finished;
    });
}

QCoro::Task<void> PostStore::resume(QUuid id, bool byUser) {
    if (carrying_.contains(id) || !kept_.contains(id) || !nuvloStore || !account_) co_return;
    if (!byUser && kept_.at(id).waitsForUser) co_return;
    carrying_.insert(id);
    captureStarted();
    const InQueue inQueue([this, id] {
        carrying_.erase(id);
        captureEnded();
    });
    const std::string account = *account_;
    itemAccount_[id] = account;
    if (!contains(id)) {
        postItems.modify([&](std::map<QUuid, PostItem>& items) {
            PostItem item;
            item.id = id;
            item.userInputText = kept_.at(id).text;
            item.createdAt = clock_.currentDate();
            items.emplace(id, std::move(item));
        });
    }
    updateItem(id, [&](PostItem& item) {
        // A capture tried again by itself still waits until it goes through: its row does not
        // flicker between uploading and waiting at every attempt of an outage.
        const bool stillWaiting = !byUser && item.status.kind == PostItem::Status::Kind::waiting;
        if (!stillWaiting) {
            item.status = PostItem::Status{};
            item.status.kind = PostItem::Status::Kind::uploading;
        }
        // The capture the user just sent again is the newest in the queue: the conversation
        // shows its upload under it.
        if (byUser) item.createdAt = clock_.currentDate();
    });
    if (byUser) {
        // Its row shows the capture on its way again, no longer its last failure; a new failure
        // marks it again.
        const std::string messageID = PostItem::idString(id);
        nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
            for (Message& message : messages) {
                if (message.messageID == messageID && message.authorType == Message::AuthorType::user) message.status = Message::Status::generating;
            }
        });
    }
    try {
        const std::optional<core::UserInfo> user = nuvloStore->signedInUser();
        if (!user || user->user.id != account) throw PostError::unauthorize();
        QueuedCapture capture = kept_.at(id);
        // Read and checked on the queue's thread; a picture that is not what its item says
        // cannot be sent by trying again.
        auto reading = services_.captureQueue->pictures(account, capture);
        auto read = co_await reading;
        if (!read.ok()) {
            runtime::logger("CaptureQueue")->warn("the kept capture {} cannot be read: {}", PostItem::idString(id), read.failure);
            throw PostError::getImageDataFailed();
        }
        if (!kept_.contains(id)) co_return;  // removed meanwhile
        const std::vector<QByteArray> pngs = std::move(read.value);
        QFuture<std::vector<QImage>> decoding = QtConcurrent::run([pngs] {
            std::vector<QImage> decoded;
            for (const QByteArray& png : pngs) decoded.push_back(QImage::fromData(png, "PNG"));
            return decoded;
        });
        const std::vector<QImage> images = co_await decoding;
        if (std::any_of(images.begin(), images.end(), [](const QImage& image) { return image.isNull(); })) {
            throw PostError::getImageDataFailed();
        }
        showKeptRow(id, images);
        core::WorkspaceData workspace;
        workspace.workspaceID = capture.destination.workspaceID;
        workspace.userMemberInfo.memberID = capture.destination.memberID;
        core::GroupData group;
        group.groupID = capture.destination.groupID;
        group.isWorkspacePublic = capture.destination.isWorkspacePublic;

        // The pictures not stored yet, under the same keys as before.
        const runtime::Date keyTime = runtime::Date::fromSecondsSince1970(static_cast<double>(capture.createdAtMs) / 1000.0);
        for (std::size_t i = capture.uploadedURLs.size(); i < pngs.size(); ++i) {
            if (!sameAccount() || !services_.uploader) throw PostError::unauthorize();
            aws::FileType fileType =
                aws::FileType::resource(user->user.id, workspace.workspaceID, "caputre_" + std::to_string(i)).keyedAt(keyTime);
            auto upload = services_.uploader->upload(pngs[i], std::move(fileType), "png");
            const QUrl url = co_await upload;
            auto scaling = cacheCopy(images[i]);
            QImage small = co_await scaling;
            imageCache().insert(url.toString(QUrl::FullyEncoded), std::move(small));
            if (!kept_.contains(id)) co_return;  // removed meanwhile
            kept_.at(id).uploadedURLs.push_back(url.toString(QUrl::FullyEncoded).toStdString());
            keep(id);
        }
        if (!kept_.at(id).recognizedTexts) {
            updateItem(id, [](PostItem& item) { item.visionRecognizedTexts.clear(); });
            auto recognition = recognizeImages(images, id);
            co_await recognition;
            if (!kept_.contains(id) || !contains(id)) co_return;
            kept_.at(id).recognizedTexts = postItems.get().at(id).visionRecognizedTexts;
            keep(id);
        } else {
            updateItem(id, [&](PostItem& item) { item.visionRecognizedTexts = *kept_.at(id).recognizedTexts; });
        }
        capture = kept_.at(id);

        // A capture the agent answered without a post waits for the user: the user's Retry asks
        // the agent again, and finding the message in the conversation says nothing of a post.
        const bool answeredWithoutPost = byUser && capture.waitsForUser;
        if (capture.sendStarted && !answeredWithoutPost) {
            // It may have arrived before the last attempt ended: sent again only when the
            // conversation does not hold it.
            bool found = false;
            auto looking = findSent(capture, found);
            const std::optional<std::string> link = co_await looking;
            if (found) {
                finishPosted(id, link ? std::optional<QUrl>(QUrl(QString::fromStdString(*link))) : std::nullopt);
                co_return;
            }
        }
        Message userMessage = Message::fromUserCards({}, Message::Status::done, std::string(captureMessageSource));
        userMessage.messageID = PostItem::idString(id);
        userMessage.actionCards.clear();
        kept_.at(id).failure.reset();
        kept_.at(id).waitsForUser = false;
        auto sending = sendCaptureMessage(userMessage, id, capture.uploadedURLs, images, workspace, group);
        co_await sending;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (byUser) {
            fail(id, error);
        } else if (kept_.contains(id) && account_ == account) {
            // Tried again later without a word: the item shows the failure meanwhile.
            const PostError postError = postErrorOf(error);
            kept_.at(id).failure = failureTextOf(postError, error);
            kept_.at(id).waitsForUser = postError.kind() == PostError::Kind::getImageDataFailed;
            keep(id);
            const bool waits = !kept_.at(id).waitsForUser;
            updateItem(id, [&](PostItem& item) {
                item.status = waits ? PostItem::Status::waiting(postError) : PostItem::Status::failed(postError);
            });
            runtime::logger("CaptureQueue")->info("the kept capture {} was not sent: {}", PostItem::idString(id), kept_.at(id).failure.value_or(""));
            services_.dump(failureDump("resume", id, postError.description()));
            if (!kept_.at(id).waitsForUser) scheduleResume();
        }
        const std::string messageID = PostItem::idString(id);
        nuvloStore->mutateMessages(services_.agentConfigID, [&](std::vector<Message>& messages) {
            for (Message& message : messages) {
                if (message.messageID == messageID && message.authorType == Message::AuthorType::user) message.status = Message::Status::error;
            }
        });
    }
}

}  // namespace nuvlo::capture
