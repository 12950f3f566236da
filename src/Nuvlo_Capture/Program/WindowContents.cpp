#include "Nuvlo_Capture/Program/WindowContents.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QPointer>

#include <memory>
#include <optional>

#include "NuvloCore/NuvloEnv.h"
#include "NuvloDeployment.h"
#include "NuvloEditor/WebContent/WebEngineContentFactory.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "Nuvlo_Capture/AISession/AISessionView.h"
#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/App/WindowManager.h"
#include "Nuvlo_Capture/Program/CaptureApplication.h"
#include "Nuvlo_Capture/Shell/ShellDelegate.h"
#include "Nuvlo_Capture/Windows/NuvloWindowStore.h"
#include "Nuvlo_Capture/Windows/OnboardingView.h"
#include "Nuvlo_Capture/Windows/SettingsWindow.h"
#include "Nuvlo_Capture/Windows/WindowBuilders.h"
#include "OrvaneUI/Desktop/SettingsLinks.h"
#include "OrvaneUI/Style/Environment.h"
#include "OrvaneUI/Images/RemoteImageLoader.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "Platform/Network/WebPageFetcher.h"

namespace nuvlo::capture {

namespace {

// Links from the windows (terms, privacy, the web application) open in the browser, web
// addresses only.
void openInBrowser(const QUrl& url) {
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) QDesktopServices::openUrl(url);
}

// The image views keep a copy reduced to what they draw, so decoded files are cached only to
// spare a second download when a view is rebuilt or the viewer opens: a couple of screen-sized
// captures' worth, not the kit's default of several, and only while images are being asked for.
// The last capture's picture loads some seconds after its notification (longer on a busy
// machine): forgotten half a minute after that, it is gone before the capture queue's idle
// release a minute after the last capture, not kept 16 MiB past it.
orvane::ui::RemoteImageLoader::Options remoteImageOptions() {
    orvane::ui::RemoteImageLoader::Options options;
    options.cacheCapacityBytes = 16LL << 20;
    options.forgetCacheAfterIdle = std::chrono::seconds(30);
    options.allowPrivateAddresses = platform::allowsPrivatePreviewAddresses(deployment::deploymentKind);
    return options;
}

// What the application's own windows (onboarding, permissions, settings) are built from; it lives
// as long as the application.
struct OwnWindows {
    explicit OwnWindows(CaptureApplication& application)
        : store(application.nuvloStore(), core::NuvloEnv::agentConfigID()),
          dependencies{store,
                       application.appStore(),
                       application.settings(),
                       application.permissionStore(),
                       application.telemetry(),
                       application.delegate(),
                       application.updateChecker(),
                       platform::DesktopEntry{.applicationID = application.applicationID(),
                                              .name = deployment::productName,
                                              .program = QCoreApplication::applicationFilePath().toStdString(),
                                              .schemes = {OnboardingView::kCallbackScheme},
                                              .takesScreenshots = true},
                       application.applicationID(),
                       aboutThisBuild(),
                       QUrl(QStringLiteral("https://") + QString::fromStdString(core::NuvloEnv::domain())),
                       [&application](AppWindow window) { application.windowManager().open(window); },
                       openInBrowser} {}

    NuvloWindowStore store;
    WindowDependencies dependencies;
    std::unique_ptr<SettingsWindow> settings;
};

// Remote images and web content of posts and replies, shared by every window that shows them.
struct WebContent {
    explicit WebContent(QObject* owner)
        : images(new orvane::ui::RemoteImageLoader(nullptr, platform::verifiedTLSConfiguration(), remoteImageOptions(),
                                                   owner)),
          pages(new platform::WebPageFetcher(
              nullptr, platform::verifiedTLSConfiguration(),
              platform::WebPageFetcher::Options{.allowPrivateAddresses =
                                                    platform::allowsPrivatePreviewAddresses(deployment::deploymentKind)},
              owner)),
          views(new editor::WebEngineContentFactory(pages, kMaxLiveWebViews, owner)) {}

    void installOn(QWidget* window) const {
        orvane::ui::setEnvironment<orvane::ui::RemoteImageLoaderKey>(window, images);
        orvane::ui::setEnvironment<editor::WebContentViewFactoryKey>(window, views);
    }

    static constexpr int kMaxLiveWebViews = 4;
    orvane::ui::RemoteImageLoader* images;
    platform::WebPageFetcher* pages;
    editor::WebEngineContentFactory* views;
};

// The web content is made when the first window that shows it opens: its loaders are configured
// with the system's certificate authorities, and a program that only sits in the tray, or is
// still starting, need not wait for those to be read.
class WebContentOnDemand {
public:
    explicit WebContentOnDemand(QObject* owner) : owner_(owner) {}
    void installOn(QWidget* window) {
        if (!content_) content_.emplace(owner_);
        content_->installOn(window);
    }

private:
    QObject* owner_;
    std::optional<WebContent> content_;
};

}  // namespace

AboutInfo aboutThisBuild() {
    return AboutInfo{QString::fromUtf8(deployment::productName), QString::fromUtf8(deployment::applicationVersion),
                     QString::fromUtf8(deployment::buildNumber), QIcon()};
}

void registerWindowContents(CaptureApplication& application) {
    auto web = std::make_shared<WebContentOnDemand>(&application);
    auto own = std::make_shared<OwnWindows>(application);

    application.registerWindowContent(AppWindow::aiSession, [&application, web](const WindowManager::SharedObjects& shared) {
        QWidget* view = makeAISessionView(shared);
        web->installOn(view);
        if (auto* session = qobject_cast<AISessionView*>(view)) {
            QPointer<AISessionView> guarded(session);
            QObject::connect(&application, &CaptureApplication::scheduleAICapture, session,
                             [guarded](const std::vector<QImage>& images) {
                                 if (guarded) guarded->scheduleAICapture(images);
                             });
            QObject::connect(&application, &CaptureApplication::sizeExceedLimitAlert, session,
                             [guarded] {
                                 if (guarded) guarded->sizeExceedLimitAlert();
                             });
        }
        return view;
    });
    application.registerWindowContent(AppWindow::onboarding, [own](const WindowManager::SharedObjects& shared) {
        return makeOnboardingView(shared, own->dependencies);
    });
    application.registerWindowContent(AppWindow::permissionRequest, [own](const WindowManager::SharedObjects& shared) {
        return makePermissionRequestView(shared, own->dependencies);
    });
    application.setSettingsOpener([&application, own, web] {
        if (!own->settings) {
            own->settings = std::make_unique<SettingsWindow>(own->dependencies);
            web->installOn(own->settings.get());
        }
        // Left to the window manager, the settings could open partly off the screen: they open
        // inside the work area of the screen the user is on, where the user last left them.
        if (!own->settings->isVisible()) {
            application.windowManager().place(own->settings.get(), "settings", SettingsWindow::kWantedSize,
                                              SettingsWindow::kMinimumSize);
        }
        presentWindow(own->settings.get());
    });
    orvane::ui::setSettingsWindowOpener([&application] { application.delegate().menuActions().openSettings(); });
}

}  // namespace nuvlo::capture
