#include "Nuvlo_Capture/Posting/PostStore.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <coroutine>
#include <cstdio>
#include <utility>

#include "Nuvlo_Capture/App/ModuleConstants.h"
#include "Nuvlo_Capture/Png/PngWriter.h"
#include "Nuvlo_Capture/Posting/CaptureMessage.h"
#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Recognition/TextRecognizer.h"
#include "NuvloCore/NuvloEnv.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "Platform/Runtime/SystemClock.h"

namespace nuvlo::capture {

namespace {

constexpr const char* kNotificationTitle = "Nuvlo Cpature";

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

// Gives the heap's free pages back to the system. glibc keeps what a capture freed (megabytes of
// pixels, encodings and engine state, spread over the arenas of the worker threads) for reuse, so
// a program that captured once would otherwise stay at its largest for the rest of the day.
void giveFreeHeapBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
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
        std::shared_ptr<TesseractRecognizer> recognizer;
        std::string error;
    };
    QFuture<Loaded> loading;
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

PostStore::~PostStore() = default;

void PostStore::updateItem(const QUuid& id, const std::function<void(PostItem&)>& change) {
    if (!contains(id)) return;
    postItems.modify([&](std::map<QUuid, PostItem>& items) {
        const auto found = items.find(id);
        if (found != items.end()) change(found->second);
    });
}

void PostStore::languageDataInstalled() { ownRecognizer_.reset(); }

void PostStore::notifyMissingLanguage(const std::string& script, const std::string& package) {
    // The notice's click offers the install (the application asks the desktop's software
    // service for the package named here).
    notify(script + " text can't be read yet",
           "Its language data is not installed: click to install " + package + ".",
           {{std::string(kInstallLanguagePackageKey), package}});
}

void PostStore::notify(const std::string& subtitle, const std::string& body, std::map<std::string, std::string> userInfo) {
    orvane::ui::UserNotificationCenter& center =
        services_.notifications ? *services_.notifications : orvane::ui::UserNotificationCenter::shared();
    center.sendNotification(kNotificationTitle, subtitle, body, true, std::move(userInfo));
}

void PostStore::timed(std::string_view part, Steady::time_point since) const {
    if (services_.partTimed) services_.partTimed(part, Steady::now() - since);
}

void PostStore::captureStarted() {
    ++capturesInQueue_;
    releaseTimer_.cancel();
}

void PostStore::captureEnded() {
    if (--capturesInQueue_ > 0) return;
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
    giveFreeHeapBack();
}

void PostStore::fail(const QUuid& id, const std::exception_ptr& error) {
    PostError postError = PostError::unexpected(error);
    try {
        std::rethrow_exception(error);
    } catch (const PostError& e) {
        postError = e;
    } catch (...) {
    }
    const std::string text = postError.kind() == PostError::Kind::unexpected ? PostError::describe(error) : postError.description();
    notify("Capture failed!", text, {});
    updateItem(id, [&](PostItem& item) { item.status = PostItem::Status::failed(postError); });
    services_.dump(failureDump("post", id, postError.description()));
}

QCoro::Task<void> PostStore::post(std::string text, std::vector<QImage> images, core::WorkspaceData workspace,
                                  core::GroupData group) {
    if (images.empty()) co_return;
    captureStarted();
    const InQueue inQueue([this] { captureEnded(); });
    const auto started = Steady::now();
    const QUuid id = QUuid::createUuid();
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
    return !id.isNull() && contains(id) && !postItems.get().at(id).cgImages.empty();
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
    updateItem(itemID, [](PostItem& item) { item.status.kind = PostItem::Status::Kind::posting; });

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
        notify("Capture failed!", error.description(), {});
        services_.dump(failureDump("post", itemID, error.description()));
        co_return;
    }
    notify("Capture successfully!", "Tap to view detail on " + services_.webAppDomain,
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
    options.missingLanguage = [alive = std::weak_ptr<PostStore*>(alive_)](const std::string& script, const std::string& package) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, script, package] {
                if (const auto store = alive.lock()) (*store)->notifyMissingLanguage(script, package);
            },
            Qt::QueuedConnection);
    };
    ownRecognizer_->loading = QtConcurrent::run([options = std::move(options)] {
        OwnRecognizer::Loaded loaded;
        try {
            loaded.recognizer = std::make_shared<TesseractRecognizer>(options);
        } catch (const std::exception& error) {
            loaded.error = error.what();
        }
        return loaded;
    });
}

QCoro::Task<TextRecognizer*> PostStore::recognizer() {
    if (services_.recognizer) co_return services_.recognizer;
    if (!ownRecognizer_) startLoadingOwnRecognizer();
    QFuture<OwnRecognizer::Loaded> loading = ownRecognizer_->loading;
    const OwnRecognizer::Loaded loaded = co_await loading;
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

    if (!services_.uploader) throw PostError::unexpected(std::make_exception_ptr(std::logic_error("no uploader")));
    UploadedImageCache& cache = imageCache();
    std::vector<QUrl> urls;
    Steady::duration uploading{};
    for (std::size_t i = 0; i < images.size(); ++i) {
        aws::FileType fileType = aws::FileType::resource(user.id, workspace.workspaceID, "caputre_" + std::to_string(i));
        const auto uploadStarted = Steady::now();
        auto upload = services_.uploader->upload(encodings[i], std::move(fileType), "png");
        const QUrl url = co_await upload;
        uploading += Steady::now() - uploadStarted;
        auto scaling = cacheCopy(images[i]);
        QImage small = co_await scaling;
        cache.insert(url.toString(QUrl::FullyEncoded), std::move(small));
        urls.push_back(url);
    }
    if (services_.partTimed) services_.partTimed("upload", uploading);
    co_return urls;
}

}  // namespace nuvlo::capture
