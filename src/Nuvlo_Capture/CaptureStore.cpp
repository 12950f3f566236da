#include "Nuvlo_Capture/CaptureStore.h"

#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <utility>

#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"
#include "Nuvlo_Capture/Overlay/ResultGeometry.h"
#include "NuvloRuntime/Logging.h"
#include "PlatformGui/Activation/WindowActivation.h"
#include "PlatformGui/PlatformGuiError.h"

namespace nuvlo::capture {

using namespace std::chrono_literals;

namespace {

int countOverlaysOnScreen() {
    int count = 0;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->title() == QLatin1String(CaptureOverlayWindow::kTitle) && window->isVisible() && window->isExposed()) ++count;
    }
    return count;
}

}  // namespace

CaptureStore::CaptureStore(platformgui::ScreenCapture& screenCapture, platformgui::Clipboard& clipboard, runtime::Clock& clock,
                           QDBusConnection systemBus)
    : screenCapture_(screenCapture), clock_(clock), onScreenOverlays_(countOverlaysOnScreen) {
    context_.clipboard = &clipboard;
    context_.clock = &clock;
    systemBus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                      SLOT(prepareForSleep(bool)));
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this] { scheduleOverlayCheck(); });
    screenCapture_.setPermissionPromptHandler([this](platformgui::ScreenCapture::PermissionPrompt prompt) {
        using Prompt = platformgui::ScreenCapture::PermissionPrompt;
        switch (prompt) {
        case Prompt::coming: emit permissionDialogComing(); break;
        case Prompt::likely: emit waitingForPermission(); break;
        case Prompt::over: emit permissionDialogOver(); break;
        }
    });
}

CaptureStore::~CaptureStore() {
    screenCapture_.setPermissionPromptHandler({});
    putAway_.clear();  // the program ends: nothing comes back
    closeAllOverlayWindows();
    for (CaptureOverlayWindow* window : std::exchange(keptWindows_, {})) delete window;
    delete copyCard_.data();
}

void CaptureStore::setStores(CapturePoster* postStore, CaptureDestination* appStore, CaptureWindowOpener* windowManager) {
    context_.postStore = postStore;
    context_.appStore = appStore;
    context_.windowManager = windowManager;
}

void CaptureStore::post(const char* name) { emit notificationPosted(QString::fromLatin1(name)); }

void CaptureStore::startCapture() { auto started = capture(); }

QCoro::Task<void> CaptureStore::capture() {
    if (freezing_) co_return;
    if (!windows_.empty()) {
        closeAllOverlayWindows();
        co_return;
    }
    freezing_ = true;
    keyboardHold_.hold();
    std::vector<platformgui::MonitorImage> monitors;
    try {
        auto freezing = screenCapture_.captureMonitors();
        monitors = co_await std::move(freezing);
    } catch (const platformgui::PlatformGuiError& error) {
        // A monitor that cannot be read cancels the capture on all of them, and the user hears
        // why: the capture was asked for and nothing else would show.
        runtime::logger("Capture")->error("Capture cancelled: {}", error.what());
        freezing_ = false;
        keyboardHold_.release();
        emit captureFailed(QString::fromStdString(error.description()));
        co_return;
    }
    freezing_ = false;
    const bool everyMonitorHasAScreen =
        std::all_of(monitors.begin(), monitors.end(), [](const auto& monitor) { return monitor.screen && !monitor.image.isNull(); });
    if (monitors.empty() || !everyMonitorHasAScreen || !windows_.empty()) {
        if (windows_.empty()) keyboardHold_.release();
        co_return;
    }

    // The window the user came from. The window manager's word comes first: Qt hears that the
    // keyboard went to another program's window only some hundred milliseconds later, and a
    // hotkey pressed right after switching would find our own window named. Another program's
    // window is kept apart: our own windows coming back would otherwise take its place in front
    // when the capture is left.
    const std::optional<std::uint32_t> desktopActive = platformgui::activeDesktopWindow();
    QWindow* oursActive = desktopActive ? nullptr : QGuiApplication::focusWindow();
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (desktopActive && window->handle() && window->winId() == *desktopActive) oursActive = window;
    }
    previousFocus_ = oursActive;
    previousDesktopWindow_ = oursActive ? std::nullopt : desktopActive;
    sentToConversation_ = false;
    // The application's other windows give way to the capture (overlays have no name and stay),
    // and come back when it ends.
    putAway_ = putAwayWindows();
    for (const auto& monitor : monitors) openOverlayWindow(monitor);
    giveKeyboardToAnOverlay();
    // What no monitor took belongs to a monitor that is gone or has changed.
    for (CaptureOverlayWindow* window : std::exchange(keptWindows_, {})) window->deleteLater();
}

void CaptureStore::giveKeyboardToAnOverlay() {
    if (windows_.empty()) {
        keyboardHold_.release();
        return;
    }
    // The overlay under the pointer, where the user looks; any overlay passes the keys on to the
    // one that holds the selection.
    CaptureOverlayWindow* chosen = windows_.front();
    if (QScreen* pointer = QGuiApplication::screenAt(QCursor::pos())) {
        for (CaptureOverlayWindow* window : windows_) {
            if (window->monitorScreen() == pointer) chosen = window;
        }
    }
    // Shown already (mapped, on X11): the grab is granted now, before the overlay's first frame.
    chosen->view().takeKeyboard();
    keyboardHold_.handOver(chosen->windowHandle());
}

void CaptureStore::prepare() {
    if (freezing_ || !windows_.empty()) return;
    std::vector<platformgui::MonitorImage> monitors;
    try {
        monitors = screenCapture_.prepare();
    } catch (const platformgui::PlatformGuiError& error) {
        // The capture itself reads the screen and says why it cannot; nothing is ready meanwhile.
        runtime::logger("Capture")->info("Nothing prepared for the next capture: {}", error.what());
        return;
    }
    // A layer surface is made anew for every capture (overlayWillClose): nothing to prepare there.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return;
    for (platformgui::MonitorImage& monitor : monitors) {
        if (!monitor.screen) continue;
        const bool ready = std::any_of(keptWindows_.begin(), keptWindows_.end(), [&](auto* w) { return w->covers(monitor); });
        if (ready) continue;
        CaptureOverlayWindow* window = makeWindow(std::move(monitor));
        window->winId();
        window->writePaintBufferOnce();
        keptWindows_.push_back(window);
    }
}

CaptureOverlayWindow* CaptureStore::makeWindow(platformgui::MonitorImage monitor) {
    auto* window = new CaptureOverlayWindow(std::move(monitor), context_);
    connect(window, &CaptureOverlayWindow::willClose, this, &CaptureStore::overlayWillClose);
    return window;
}

void CaptureStore::openOverlayWindow(const platformgui::MonitorImage& monitor) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it) {
        if ((*it)->monitorScreen() == monitor.screen) {
            // Out of the set first, so its closing replaces it instead of ending the capture.
            CaptureOverlayWindow* old = *it;
            windows_.erase(it);
            old->close();
            break;
        }
    }
    if (!context_.postStore || !context_.appStore || !context_.windowManager) return;
    post(kWillBeginCaptureProcess);

    CaptureOverlayWindow* window = nullptr;
    if (const auto kept = std::find_if(keptWindows_.begin(), keptWindows_.end(), [&](auto* w) { return w->covers(monitor); });
        kept != keptWindows_.end()) {
        window = *kept;
        keptWindows_.erase(kept);
        window->present(monitor);
    } else {
        window = makeWindow(monitor);
    }
    CaptureOverlayView& view = window->view();
    connect(&view, &CaptureOverlayView::captureBegan, this, [this] { post(kDidPerfromCaptureOnScreen); });
    connect(&view, &CaptureOverlayView::copied, this, &CaptureStore::showCopiedConfirmation);
    // What decides where the keyboard goes when the capture ends.
    connect(&view, &CaptureOverlayView::sentToConversation, this, [this] { sentToConversation_ = true; });
    // Every overlay hears of a capture begun anywhere after the drag that began it has returned.
    connect(
        this, &CaptureStore::notificationPosted, &view,
        [view = &view](const QString& name) {
            if (name == QLatin1String(kDidPerfromCaptureOnScreen)) view->captureBeganOnSomeMonitor();
        },
        Qt::QueuedConnection);
    window->show();
    window->raise();
    windows_.push_back(window);
    emit overlayOpened(window->monitorScreen(), window->onOverlayLayer());
    post(kDidBeginCaptureProcess);
}

void CaptureStore::overlayWillClose(CaptureOverlayWindow* window) {
    // A layer surface shown again comes back as an ordinary window (the layer is the platform
    // window's, made once before the first show): overlays on the layer are made anew each time.
    if (window->onOverlayLayer()) {
        window->deleteLater();
    } else if (std::find(keptWindows_.begin(), keptWindows_.end(), window) == keptWindows_.end()) {
        keptWindows_.push_back(window);
    }
    const auto it = std::find(windows_.begin(), windows_.end(), window);
    if (it == windows_.end()) return;  // a replaced overlay, or one this handler is closing
    windows_.erase(it);
    for (CaptureOverlayWindow* other : std::vector(windows_)) {
        windows_.erase(std::find(windows_.begin(), windows_.end(), other));
        other->close();
    }
    captureEndedOnEveryMonitor();
}

void CaptureStore::closeAllOverlayWindows() {
    if (windows_.empty()) return;
    for (CaptureOverlayWindow* window : std::vector(windows_)) {
        windows_.erase(std::find(windows_.begin(), windows_.end(), window));
        window->close();
    }
    captureEndedOnEveryMonitor();
}

void CaptureStore::captureEndedOnEveryMonitor() {
    overlayCheck_.cancel();
    bringBack(std::exchange(putAway_, {}));
    // Give the keyboard back to the window that had it before the capture, when it is still there.
    if (QWindow* previous = previousFocus_.data(); previous && previous->isVisible()) previous->requestActivate();
    previousFocus_.clear();
    // Left with Escape (a selection made or not) or a copy, the user goes on where they were, in
    // another program (what they copied is pasted there); a capture sent goes on in our
    // conversation window instead. Read every time: what one capture did must not decide for the
    // next.
    const bool sentToConversation = std::exchange(sentToConversation_, false);
    if (const auto previous = std::exchange(previousDesktopWindow_, std::nullopt); previous && !sentToConversation) {
        // Asked once the overlays are unmapped (this runs inside the closing one's close): the
        // keyboard falls back from an unmapped overlay to a window of the window manager's
        // choice, and a request it handled before that fallback would be undone by it.
        QMetaObject::invokeMethod(this, [window = *previous] { platformgui::activateDesktopWindow(window); }, Qt::QueuedConnection);
    }
    keyboardHold_.release();
    // However the capture ended (sent, copied, cancelled), the windows and the screen's buffers
    // stay for the next one (the class comment says why).
    emit captureEnded();
}

void CaptureStore::prepareForSleep(bool sleeping) {
    if (!sleeping) closeAllOverlayWindows();
}

void CaptureStore::scheduleOverlayCheck() {
    if (windows_.empty()) return;
    overlayCheck_ = clock_.schedule(100ms, [this] { verifyOverlayWindows(); });
}

void CaptureStore::verifyOverlayWindows() {
    if (windows_.empty()) return;
    if (onScreenOverlays_() != static_cast<int>(windows_.size())) closeAllOverlayWindows();
}

void CaptureStore::showCopiedConfirmation(QScreen* screen) {
    if (!screen) return;
    if (copyCard_) {
        copyCardTimer_.cancel();
        copyCard_->close();
        copyCard_->deleteLater();
    }
    auto* card = new CopyDoneCard();
    card->setScreen(screen);
    card->setGeometry(copyCardFrame(QRectF(screen->geometry())).toAlignedRect());
    card->show();
    copyCard_ = card;
    copyCardTimer_ = clock_.schedule(1000ms, [this] {
        if (copyCard_) {
            copyCard_->close();
            copyCard_->deleteLater();
        }
    });
}

}  // namespace nuvlo::capture
