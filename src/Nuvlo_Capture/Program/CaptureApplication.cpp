#include "Nuvlo_Capture/Program/CaptureApplication.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QIcon>
#include <QNetworkInformation>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "NuvloDeployment.h"
#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "Nuvlo_Capture/Analytics/AnalyticsDeployment.h"
#include "Nuvlo_Capture/Analytics/AnalyticsSetting.h"
#include "Nuvlo_Capture/Analytics/ApplicationAnalytics.h"
#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/CaptureStore.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"
#include "Nuvlo_Capture/Posting/CaptureUploader.h"
#include "Nuvlo_Capture/Posting/CaptureQueue.h"
#include "Nuvlo_Capture/Posting/PostStore.h"
#include "Nuvlo_Capture/Recognition/LanguagePackageInstaller.h"
#include "Nuvlo_Capture/Posting/StoreConversation.h"
#include "Nuvlo_Capture/Posting/UploadedImageCache.h"
#include "Nuvlo_Capture/Program/ApplicationWindows.h"
#include "Nuvlo_Capture/Program/NuvloShellStore.h"
#include "Nuvlo_Capture/Program/ProgramTrace.h"
#include "Nuvlo_Capture/Program/ShellAnalytics.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Shell/TrayMark.h"
#include "Nuvlo_Capture/Shell/ImageHandOver.h"
#include "Nuvlo_Capture/Shell/PermissionStore.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Shell/ShellSession.h"
#include "Nuvlo_Capture/Shell/TrayController.h"
#include "Nuvlo_Capture/Shell/TrayMenu.h"
#include "Nuvlo_Capture/Updates/UpdateChecker.h"
#include "Nuvlo_Capture/Updates/UpdateDeployment.h"
#include "Nuvlo_Capture/Updates/UpdateMenuItem.h"
#include "Nuvlo_Capture/Windows/Artwork.h"
#include "Nuvlo_Capture/Windows/PermissionDialogExplanation.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/TimerHandle.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NetworkReturnWatcher.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "OrvaneUI/Desktop/UserNotificationCenter.h"
#include "Platform/LocalSocket/LaunchCommand.h"
#include "Platform/Runtime/SystemClock.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Platform/Updates/UpdateFeedSource.h"
#include "PlatformGui/Activation/WindowActivation.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Browser/WebBrowser.h"
#include "PlatformGui/Clipboard/ClipboardPasteboard.h"
#include "PlatformGui/Notifications/DBusNotifications.h"
#include "PlatformGui/PlatformServices.h"

namespace nuvlo::capture {

namespace {

std::shared_ptr<spdlog::logger> log() { return runtime::logger("NuvloCapture"); }

class NotificationClicks final : public orvane::ui::UserNotificationCenterDelegate {
public:
    explicit NotificationClicks(std::function<void(const std::map<std::string, std::string>&)> handler) : handler_(std::move(handler)) {}
    void didReceiveNotificationResponse(const std::map<std::string, std::string>& userInfo) override { handler_(userInfo); }

private:
    std::function<void(const std::map<std::string, std::string>&)> handler_;
};

store::Services makeRunServices() {
    store::Services given;
    given.pasteboard = std::make_shared<platformgui::ClipboardPasteboard>();
    return store::makeServices(std::move(given));
}

}  // namespace

struct CaptureApplication::Parts {
    explicit Parts(Options given)
        : options(std::move(given)),
          applicationID(options.applicationID.empty() ? std::string(deployment::applicationID) : options.applicationID) {}

    Options options;
    std::string applicationID;
    runtime::Clock& clock = platform::systemClock();

    // ----- The services of the run -----
    // Notifications carry the product's name, and are grouped under the desktop entry the
    // install names after the application ID, with its theme icon of the same name.
    platformgui::PlatformServices platform = platformgui::loadPlatformServices(platformgui::DBusNotificationsConfiguration{
        QString::fromUtf8(deployment::productName), QString::fromStdString(applicationID), QString::fromStdString(applicationID)});
    std::unique_ptr<auth::WebAuthenticationSession> webSession;
    std::shared_ptr<auth::NuvloAuthHelper> authHelper;
    store::Services services;
    std::unique_ptr<store::SharedServicesInstallation> sharedServices;
    std::shared_ptr<orvane::ui::UserNotificationCenter> notificationCenter;
    std::unique_ptr<NotificationClicks> notificationClicks;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<platform::UserDefaults> analyticsStore;
    std::unique_ptr<AnalyticsSetting> analyticsSetting;
    std::shared_ptr<Analytics> analytics;
    std::unique_ptr<ShellAnalytics> telemetry;
    std::unique_ptr<AWSCaptureUploader> uploader;
    UploadedImageCache imageCache;
    std::unique_ptr<platform::NetworkUpdateFeedSource> feedSource;

    // ----- The application's state objects, in the order they are made -----
    std::unique_ptr<CaptureStore> captureStore;
    std::unique_ptr<store::NuvloStore> nuvloStore;
    std::unique_ptr<store::NetworkReturnWatcher> networkReturn;  // goes before the store it calls
    std::unique_ptr<AppStore> appStore;
    std::unique_ptr<PermissionStore> permissionStore;
    std::unique_ptr<StoreConversation> conversation;
    std::unique_ptr<CaptureQueue> captureQueue;
    std::unique_ptr<PostStore> postStore;
    std::unique_ptr<LanguagePackageInstaller> languageInstaller;
    std::unique_ptr<WindowManager> windowManager;
    std::unique_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<UpdateMenuItem> updateMenuItem;

    // ----- The shell -----
    std::unique_ptr<NuvloShellStore> shellStore;
    std::unique_ptr<ApplicationWindows> windows;
    std::unique_ptr<ShellSession> session;
    std::unique_ptr<ShellDelegate> delegate;
    std::unique_ptr<TrayMenu> trayMenu;
    std::unique_ptr<TrayController> trayController;
    std::unique_ptr<ImageHandOver> handOver;
    // Up while the desktop's permission dialog waits.
    std::unique_ptr<PermissionDialogExplanation> permissionExplanation;

    std::map<AppWindow, WindowContent> contents;
    std::function<void()> openSettings;
    bool captureWhenLoaded = false;
    bool windowsPrepared = false;
    runtime::TimerHandle prepareCapture;
    runtime::Subscription storeErrors;
    runtime::Subscription storeChanges;
    runtime::Subscription updateNotice;
    // A sign-in callback handed over: the onboarding comes to the front again once it signs in.
    runtime::Subscription frontOnSignIn;
    runtime::TimerHandle frontOnSignInLimit;
};

CaptureApplication::CaptureApplication() : CaptureApplication(Options{}) {}

CaptureApplication::CaptureApplication(Options options) : parts_(std::make_unique<Parts>(std::move(options))) {
    Parts& p = *parts_;
    // Task bars and a Wayland compositor's window lists find the program's entry (its name and
    // icon) by the desktop file name; on X11 the windows carry the mark (beforeWindows()).
    QGuiApplication::setDesktopFileName(QString::fromStdString(p.applicationID));
    if (!p.options.quit) p.options.quit = [] { QCoreApplication::quit(); };

    // Services first: every state object below is handed what it uses.
    // The sign-in page's opener is watched: a desktop without a browser ends the sign-in with an
    // error the onboarding shows, instead of leaving it waiting.
    p.webSession = std::make_unique<auth::WebAuthenticationSession>(
        [](const QUrl& url, std::function<void()> failed) { return platformgui::openInBrowserWatched(url, std::move(failed)); },
        p.clock);
    p.authHelper = std::make_shared<auth::NuvloAuthHelper>(*p.webSession);
    auth::NuvloAuthHelper::setShared(p.authHelper);
    p.services = makeRunServices();
    p.sharedServices = std::make_unique<store::SharedServicesInstallation>(p.services);
    p.notificationCenter = std::make_shared<orvane::ui::UserNotificationCenter>(*p.platform.notifications);
    orvane::ui::UserNotificationCenter::setShared(p.notificationCenter);
    platform::UserDefaults& defaults = *p.services.userDefaults;
    p.settings = std::make_unique<AppSettings>(defaults);

    // Analytics only when the deployment names its keys; otherwise a client that sends nothing.
    p.analyticsStore = std::make_unique<platform::UserDefaults>(analyticsStoreDirectory());
    p.analyticsSetting = std::make_unique<AnalyticsSetting>(defaults, analyticsOnByDefault());
    ApplicationAnalyticsOptions analyticsOptions;
    analyticsOptions.choice = chooseAnalytics(buildAnalyticsDeployment());
    analyticsOptions.clock = &p.clock;
    analyticsOptions.store = p.analyticsStore.get();
    analyticsOptions.setting = p.analyticsSetting.get();
    analyticsOptions.version = deployment::applicationVersion;
    p.analytics = makeApplicationAnalytics(std::move(analyticsOptions));
    Analytics::installShared(p.analytics);
    p.telemetry = std::make_unique<ShellAnalytics>(*p.analytics);
    p.uploader = std::make_unique<AWSCaptureUploader>(p.services.objectStorage.get());

    // The state objects, in the application's order; their links are made by connectStores().
    p.captureStore = std::make_unique<CaptureStore>(*p.platform.screenCapture, *p.platform.clipboard, p.clock, QDBusConnection::systemBus());
    store::NuvloStore::Settings storeSettings;
    storeSettings.userDefaults = &defaults;
    storeSettings.authHelper = p.authHelper.get();
    storeSettings.clock = &p.clock;
    storeSettings.applicationID = p.applicationID;
    const store::NuvloWebRepository repository =
        store::NuvloWebRepository(p.services).with({orvane::web::LogOption::request, orvane::web::LogOption::error});
    p.nuvloStore = std::make_unique<store::NuvloStore>(repository, p.services, storeSettings);
    // After a suspend or a network change the realtime connections may be dead without knowing
    // it: they connect again at once instead of at their next countdown.
    p.networkReturn = std::make_unique<store::NetworkReturnWatcher>(QDBusConnection::systemBus(), [this] {
        ProgramTrace::write("network-returned");
        parts_->nuvloStore->reconnectRealtime();
        parts_->postStore->resumeNow();
    });
    p.appStore = std::make_unique<AppStore>(&defaults);
    p.permissionStore = std::make_unique<PermissionStore>(sessionPermissionProbes(p.platform));
    p.conversation = std::make_unique<StoreConversation>(*p.nuvloStore);
    PostStore::Services queue;
    queue.uploader = p.uploader.get();
    queue.notifications = p.notificationCenter.get();
    queue.clock = &p.clock;
    queue.imageCache = &p.imageCache;
    queue.pinnedLanguages = [settings = p.settings.get()] { return settings->pinnedRecognitionLanguages(); };
    // Uploaded addresses in the kept items are taken only on the host uploads go to.
    p.captureQueue = std::make_unique<CaptureQueue>(CaptureQueueFolder::defaultRoot(QCoreApplication::applicationName()),
                                                    [] { return core::NuvloEnv::ossAssetsDomain(); });
    queue.captureQueue = p.captureQueue.get();
    if (ProgramTrace::enabled()) {
        queue.partTimed = [](std::string_view part, std::chrono::nanoseconds took) {
            char milliseconds[32];
            std::snprintf(milliseconds, sizeof milliseconds, "%.1f", static_cast<double>(took.count()) / 1e6);
            ProgramTrace::write("capture-part", std::string(part) + " " + milliseconds);
        };
    }
    p.postStore = std::make_unique<PostStore>(std::move(queue));
    p.windowManager = std::make_unique<WindowManager>();
    p.windowManager->placeMemory = p.services.userDefaults.get();
    UpdateCheckerConfiguration updates = buildUpdateConfiguration(deployment::applicationVersion, &defaults);
    if (updates.updater.feedURL.isValid() && updates.updater.feedURL.scheme() == "https") {
        p.feedSource = std::make_unique<platform::NetworkUpdateFeedSource>();
        p.updateChecker = std::make_unique<UpdateChecker>(std::move(updates), p.clock, *p.feedSource, browserURLOpener());
        p.updateMenuItem = std::make_unique<UpdateMenuItem>(*p.updateChecker);
    }

    // The shell.
    p.shellStore = std::make_unique<NuvloShellStore>(*p.nuvloStore);
    p.windows = std::make_unique<ApplicationWindows>(*p.windowManager, *p.captureStore);
    p.session = std::make_unique<ShellSession>(ShellSession::Dependencies{
        *p.shellStore, *p.settings, *p.permissionStore, *p.windows, *p.telemetry, p.clock, core::NuvloEnv::agentConfigID(), p.applicationID});

    ShellDelegate::Dependencies delegate{*p.settings, *p.platform.hotkey, *p.permissionStore, *p.windows, *p.telemetry};
    delegate.webApplicationHost = core::NuvloEnv::domain();
    delegate.desktopShortcuts = p.platform.desktopShortcuts.get();
    delegate.openURL = [](const QUrl& url) { platformgui::openInBrowser(url); };
    delegate.reportHotkeyProblem = [](const std::string& problem) {
        log()->warn("the capture hotkey is not available: {}", problem);
        ProgramTrace::write("hotkey-unavailable");
    };
    delegate.captureKeydown = [this] {
        beforeWindows();
        ProgramTrace::write("hotkey");
        parts_->session->handleCaptureKeydown();
    };
    delegate.openSettings = [this] {
        if (parts_->openSettings) parts_->openSettings();
    };
    delegate.quit = [this] { parts_->options.quit(); };
    delegate.update = [this] {
        if (parts_->updateMenuItem) parts_->updateMenuItem->activate();
    };
    // The menu shows the hotkey held now: a new one at once, none while none is held.
    delegate.hotkeyStateChanged = [this] {
        if (parts_->trayController) parts_->trayController->scheduleUpdate();
    };
    p.delegate = std::make_unique<ShellDelegate>(std::move(delegate));
    // A desktop portal binds the shortcut after the grab has returned: the trace says when.
    if (auto* portal = dynamic_cast<platformgui::WaylandGlobalShortcuts*>(p.platform.hotkey.get())) {
        QObject::connect(portal, &platformgui::WaylandGlobalShortcuts::bindingFinished, this,
                         [](bool bound) { ProgramTrace::write(bound ? "hotkey-bound" : "hotkey-not-bound"); });
    }
    p.trayMenu = std::make_unique<TrayMenu>(p.delegate->menuActions());
    ProgramTrace::watchMenu(*p.trayMenu->menu());
    p.trayController = std::make_unique<TrayController>(*p.shellStore, *p.session, *p.settings, *p.trayMenu, *p.platform.tray,
                                                        TrayController::Icons{TrayMark::icon(false), TrayMark::icon(true)});
    p.trayController->setHotkeyHeld([this] { return parts_->delegate->isHotkeyActive(); });
    p.notificationClicks = std::make_unique<NotificationClicks>(
        [this](const std::map<std::string, std::string>& userInfo) {
            // The notice of a missing recognition language installs it through the desktop's
            // software service; the next capture's recogniser finds the data.
            if (const auto package = userInfo.find(std::string(PostStore::kInstallLanguagePackageKey)); package != userInfo.end()) {
                if (!parts_->languageInstaller) {
                    parts_->languageInstaller = std::make_unique<LanguagePackageInstaller>(QDBusConnection::sessionBus());
                }
                parts_->languageInstaller->install({QString::fromStdString(package->second)}, [this, name = package->second](const QString& problem) {
                    if (problem.isEmpty()) {
                        parts_->postStore->languageDataInstalled();
                    } else {
                        log()->warn("the recognition language was not installed: {}", problem.toStdString());
                        // The user asked for it: a refusal or a desktop without the service is told.
                        parts_->postStore->notifyLanguageNotInstalled(name, problem.toStdString());
                    }
                });
                return;
            }
            parts_->delegate->notificationActivated(userInfo);
        });
    p.notificationCenter->setDelegate(p.notificationClicks.get());

    ImageHandOver::Target target;
    target.openAISession = [this] { parts_->windows->open(kAISessionWindow); };
    target.hasDestination = [this] { return parts_->appStore->currentWorkspace() && parts_->appStore->currentGroup(); };
    target.post = [this](std::vector<QImage> images) {
        auto workspace = parts_->appStore->currentWorkspace();
        auto group = parts_->appStore->currentGroup();
        if (!workspace || !group) return;
        ProgramTrace::write("post", std::to_string(images.size()));
        // The queue reports its own outcome (the item, a notification); nothing waits for it.
        parts_->postStore->post("", std::move(images), std::move(*workspace), std::move(*group));
    };
    target.scheduleAICapture = [this](std::vector<QImage> images) {
        ProgramTrace::write("ScheduleAICapture", std::to_string(images.size()));
        emit scheduleAICapture(images);
    };
    target.sizeExceedLimitAlert = [this] {
        ProgramTrace::write("SizeExceedLimitAlert");
        emit sizeExceedLimitAlert();
    };
    target.tellUser = [this](const std::string& why) {
        ProgramTrace::write("hand-over-refused");
        parts_->notificationCenter->sendNotification("Files not sent", "", why, false, {});
    };
    p.handOver = std::make_unique<ImageHandOver>(std::move(target));

    p.windowManager->contentBuilder = [this](AppWindow window, const WindowManager::SharedObjects& shared) -> QWidget* {
        beforeWindows();
        ProgramTrace::write("window", std::string(rawValue(window)));
        const auto found = parts_->contents.find(window);
        return found == parts_->contents.end() ? nullptr : found->second(shared);
    };
    QObject::connect(p.captureStore.get(), &CaptureStore::notificationPosted, this,
                     [](const QString& name) { ProgramTrace::write("notification", name.toStdString()); });
    QObject::connect(p.captureStore.get(), &CaptureStore::overlayOpened, this, [](QScreen* screen, bool onOverlayLayer) {
        ProgramTrace::write("overlay", (screen ? screen->name().toStdString() : std::string("?")) + (onOverlayLayer ? " layer" : " window"));
    });
    // The user now takes a second or more to select: the capture's text is read with engines
    // made meanwhile, after the overlay is shown.
    QObject::connect(p.captureStore.get(), &CaptureStore::overlayOpened, this, [this] { parts_->postStore->prepareRecognitionEngines(); });
    QObject::connect(p.captureStore.get(), &CaptureStore::captureEnded, this, [] { ProgramTrace::write("capture-ended"); });
    // The desktop's permission dialog comes without a word of ours. Where the desktop says it
    // will ask (GNOME, which holds notifications back while its dialog is up), a window of ours
    // explains it for as long as the dialog waits; elsewhere a capture that waits long is said
    // once, in a notification.
    QObject::connect(p.captureStore.get(), &CaptureStore::permissionDialogComing, this, [this] {
        ProgramTrace::write("capture-waits-for-permission");
        beforeWindows();
        auto window = std::make_unique<PermissionDialogExplanation>();
        QObject::connect(window.get(), &PermissionDialogExplanation::drawn, this, [] { ProgramTrace::write("permission-explanation-shown"); });
        window->show();
        parts_->permissionExplanation = std::move(window);
    });
    QObject::connect(p.captureStore.get(), &CaptureStore::permissionDialogOver, this, [this] {
        if (!parts_->permissionExplanation) return;
        parts_->permissionExplanation.reset();
        ProgramTrace::write("permission-explanation-closed");
    });
    QObject::connect(p.captureStore.get(), &CaptureStore::waitingForPermission, this, [this] {
        ProgramTrace::write("capture-waits-for-permission");
        parts_->notificationCenter->sendNotification(
            "Allow screenshots to capture", "",
            "Your desktop asks whether programs may take screenshots. Choose Allow: it asks only once, and the capture goes on.", false,
            {});
    });
    QObject::connect(p.captureStore.get(), &CaptureStore::captureFailed, this, [this](const QString& message) {
        ProgramTrace::write("capture-failed");
        parts_->notificationCenter->sendNotification("Capture not taken", "", message.toStdString(), false, {});
    });
}

CaptureApplication::~CaptureApplication() {
    Parts& p = *parts_;
    p.prepareCapture.cancel();
    p.platform.tray->hide();
    p.platform.hotkey->release();
    p.notificationCenter->setDelegate(nullptr);
    // The shell goes before the objects it watches, the state objects before the services.
    p.handOver.reset();
    p.trayController.reset();
    p.trayMenu.reset();
    p.delegate.reset();
    p.session.reset();
    p.windows.reset();
    p.shellStore.reset();
    p.captureStore->closeAllOverlayWindows();
    p.updateMenuItem.reset();
    p.updateChecker.reset();
    p.windowManager.reset();
    p.postStore.reset();
    p.conversation.reset();
    p.permissionStore.reset();
    p.appStore.reset();
    p.networkReturn.reset();
    // The store's tasks refer to the store: it goes only once they have ended. Its connections
    // close first, so that their requests end; a request that still does not end within the
    // wait keeps the store alive for the rest of the process rather than resuming into a
    // destroyed one.
    p.nuvloStore->aiAgentSocket().disconnect();
    p.nuvloStore->socket().close();
    QDeadlineTimer deadline(std::chrono::seconds(5));
    while (p.nuvloStore->hasRunningTasks() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (p.nuvloStore->hasRunningTasks()) {
        log()->warn("the store's tasks did not end in time; the store is left to the end of the process");
        [[maybe_unused]] auto* kept = p.nuvloStore.release();
    } else {
        p.nuvloStore.reset();
    }
    p.captureStore.reset();
    orvane::ui::UserNotificationCenter::setShared(nullptr);
    auth::NuvloAuthHelper::setShared(nullptr);
}

void CaptureApplication::connectStores() {
    Parts& p = *parts_;
    p.appStore->nuvloStore = p.nuvloStore.get();
    p.captureStore->setStores(p.postStore.get(), p.appStore.get(), p.windowManager.get());
    p.captureStore->setAnalytics(p.analytics.get());
    p.captureStore->setShowAIReply([settings = p.settings.get()] { return settings->showAIReply(); });
    p.postStore->nuvloStore = p.conversation.get();
    p.postStore->appStore = p.appStore.get();
    p.postStore->windowManager = p.windowManager.get();
    p.windowManager->nuvloStore = p.nuvloStore.get();
    p.windowManager->appStore = p.appStore.get();
    p.windowManager->captureStore = p.captureStore.get();
    p.windowManager->permissionStore = p.permissionStore.get();
    p.windowManager->postStore = p.postStore.get();
    p.windowManager->updateChecker = p.updateChecker.get();
}

void CaptureApplication::start() {
    if (started_) return;
    started_ = true;
    Parts& p = *parts_;
    connectStores();

    // A failure the store publishes goes to the log as it is; nothing else reacts to it here.
    // "Unauthorized" is no failure: it is how the store says that nobody is signed in (a first
    // start, a sign-out, a sign-in the service no longer accepts), which the onboarding handles.
    p.storeErrors = p.nuvloStore->error.subscribe([](const std::optional<store::NuvloStoreError>& error) {
        if (!error) return;
        if (error->kind() == store::NuvloStoreError::Kind::unauthorized) {
            log()->info("NuvloStore: not signed in ({})", error->what());
            return;
        }
        runtime::logError(*log(), *error, "NuvloStore error");
    });
    p.storeChanges = p.nuvloStore->changed.subscribe([this] {
        Parts& parts = *parts_;
        if (!parts.captureWhenLoaded || parts.session->isLoading()) return;
        parts.captureWhenLoaded = false;
        parts.session->handleCaptureKeydown();
    });
    if (p.updateMenuItem) {
        p.updateNotice = p.updateMenuItem->showingUpdates.subscribe([this](bool showing) { parts_->trayController->setShowingUpdate(showing); });
    }

    // A start-up that gave up for now tries again at once when the machine wakes or the network
    // returns, instead of waiting out its back-off.
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                                         SLOT(prepareForSleep(bool)));
    p.delegate->launch(nullptr);
    if (!p.platform.tray->isAvailable()) log()->info("no status icon host in this session: the capture hotkey and the windows still work");
    p.trayController->start();
    p.session->start();
    // After the session: the kept captures follow the account it loads.
    p.postStore->start();
    ProgramTrace::write("ready", std::string("hotkey=") + (p.delegate->isHotkeyActive() ? "grabbed" : "none") +
                                     " tray=" + (p.platform.tray->isAvailable() ? "shown" : "no-host"));
    // Qt's network information loads its backends (GLib's network monitor: its modules, threads
    // and a bus connection of its own), which nothing before the tray icon needs.
    QTimer::singleShot(0, this, [this] { watchReachability(); });
    // The first capture opens as quickly as any later one: its windows and buffers are made
    // once the start's own work is done, before a user is likely to ask.
    p.prepareCapture = p.clock.schedule(std::chrono::milliseconds(300), [this] {
        beforeWindows();
        parts_->captureStore->prepare();
        ProgramTrace::write("capture-prepared");
        // Then Tesseract's libraries, off the main thread and behind the overlay's own
        // preparation: the first capture's text is read without loading them.
        parts_->postStore->prepareRecognizer([](std::chrono::nanoseconds took) {
            char milliseconds[32];
            std::snprintf(milliseconds, sizeof milliseconds, "%.1f", static_cast<double>(took.count()) / 1e6);
            ProgramTrace::write("recognition-module-prepared", milliseconds);
        });
    });
    emit ready();
}

void CaptureApplication::watchReachability() {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QObject::connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
                     [this](QNetworkInformation::Reachability reachability) {
                         if (reachability != QNetworkInformation::Reachability::Online) return;
                         parts_->session->restartBootstrapNow();
                         parts_->postStore->resumeNow();
                     });
}

void CaptureApplication::beforeWindows() {
    if (std::exchange(parts_->windowsPrepared, true)) return;
    // Set when the first window comes (or the capture is prepared, soon after the start), not
    // on the way to the tray icon; windows already open take it too.
    QGuiApplication::setWindowIcon(applicationMarkIcon());
    if (const auto once = std::exchange(parts_->options.beforeFirstWindow, nullptr)) once();
}

void CaptureApplication::prepareForSleep(bool sleeping) {
    if (sleeping) return;
    parts_->session->restartBootstrapNow();
    parts_->postStore->resumeNow();
}

void CaptureApplication::handle(const platform::LaunchCommand& command) {
    using Kind = platform::LaunchCommand::Kind;
    Parts& p = *parts_;
    switch (command.kind) {
        case Kind::show:
            return;
        case Kind::capture:
            beforeWindows();
            // A capture asked for while the start-up still loads happens once it is done.
            if (p.session->isLoading()) {
                p.captureWhenLoaded = true;
                return;
            }
            p.session->handleCaptureKeydown();
            return;
        case Kind::upload:
            upload(command.files);
            return;
        case Kind::openURL:
            if (!p.webSession->handleCallback(command.url)) log()->info("a sign-in callback arrived that no sign-in waits for");
            return;
    }
}

void CaptureApplication::handleHandedOver(const platform::LaunchCommand& command, const std::string& activationToken) {
    using Kind = platform::LaunchCommand::Kind;
    Parts& p = *parts_;
    std::optional<AppWindow> shown;
    if (command.kind == Kind::show) {
        shown = appWindowFromRawValue(p.session->showProgram());
    } else {
        handle(command);
        // The onboarding shows how the sign-in ended; the browser has the keyboard meanwhile.
        if (command.kind == Kind::openURL) shown = AppWindow::onboarding;
    }
    if (!shown) return;
    QWidget* window = p.windowManager->window(*shown);
    if (!window || !window->isVisible() || !window->windowHandle()) return;
    ProgramTrace::write("bring-to-front", std::string(rawValue(*shown)));
    platformgui::bringToFront(*window->windowHandle(), activationToken);
    if (command.kind != Kind::openURL) return;
    // The browser goes on with its own page after handing the callback over (and may take the
    // keyboard back), and the sign-in itself ends a moment later: the welcome page it leads to
    // comes to the front then, over the browser, once.
    p.frontOnSignIn = p.nuvloStore->changed.subscribe([this] {
        Parts& parts = *parts_;
        const auto& user = parts.nuvloStore->userInfo.get();
        if (user.state() != orvane::essentials::LoadableState::loaded || !user.data() || !*user.data()) return;
        QWidget* onboarding = parts.windowManager->window(AppWindow::onboarding);
        if (onboarding && onboarding->isVisible() && onboarding->windowHandle()) {
            ProgramTrace::write("bring-to-front", "onboarding signed-in");
            platformgui::bringToFront(*onboarding->windowHandle(), std::string());
        }
        // Not from inside the store's own notification.
        QTimer::singleShot(0, this, [this] {
            parts_->frontOnSignIn = {};
            parts_->frontOnSignInLimit.cancel();
        });
    });
    p.frontOnSignInLimit = p.clock.schedule(std::chrono::minutes(1), [this] { parts_->frontOnSignIn = {}; });
}

void CaptureApplication::upload(std::vector<std::string> files) {
    [](ImageHandOver& handOver, std::vector<std::string> paths) -> QCoro::Task<void> {
        QCoro::Task<void> handing = handOver.handOver(std::move(paths));
        co_await handing;
    }(*parts_->handOver, std::move(files));
}

void CaptureApplication::registerWindowContent(AppWindow window, WindowContent content) { parts_->contents[window] = std::move(content); }
AppStore& CaptureApplication::appStore() { return *parts_->appStore; }
ShellTelemetry& CaptureApplication::telemetry() { return *parts_->telemetry; }
const std::string& CaptureApplication::applicationID() const { return parts_->applicationID; }
void CaptureApplication::setSettingsOpener(std::function<void()> open) { parts_->openSettings = std::move(open); }

store::NuvloStore& CaptureApplication::nuvloStore() { return *parts_->nuvloStore; }
CaptureStore& CaptureApplication::captureStore() { return *parts_->captureStore; }
PostStore& CaptureApplication::postStore() { return *parts_->postStore; }
PermissionStore& CaptureApplication::permissionStore() { return *parts_->permissionStore; }
WindowManager& CaptureApplication::windowManager() { return *parts_->windowManager; }
ShellSession& CaptureApplication::session() { return *parts_->session; }
AppSettings& CaptureApplication::settings() { return *parts_->settings; }
TrayMenu& CaptureApplication::trayMenu() { return *parts_->trayMenu; }
ShellDelegate& CaptureApplication::delegate() { return *parts_->delegate; }
UpdateChecker* CaptureApplication::updateChecker() { return parts_->updateChecker.get(); }
bool CaptureApplication::isHotkeyActive() const { return parts_->delegate->isHotkeyActive(); }

}  // namespace nuvlo::capture
