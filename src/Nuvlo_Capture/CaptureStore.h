#pragma once

#include <QCoroTask>
#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/CaptureContext.h"
#include "NuvloRuntime/TimerHandle.h"
#include "PlatformGui/Backends/X11KeyboardHold.h"
#include "PlatformGui/ScreenCapture/ScreenCapture.h"

namespace nuvlo::capture {

class CaptureOverlayWindow;
class CopyDoneCard;

// Starts and ends captures: freezes every monitor, lays one overlay window over each and keeps
// them until the capture ends. The application's other windows are hidden meanwhile and shown
// again, where they were, however the capture ends. From the moment a capture is asked for, the
// keyboard is the capture's: held for the program while the monitors are read, then taken by an
// overlay as it is shown, with the keys pressed meanwhile delivered to it; Escape pressed right
// after the hotkey ends the capture it began. Closing any overlay (its own actions, or the system) closes all
// of them; so does the session waking from sleep, and a focus change after which a different
// number of overlays is on screen than the store holds. Main thread only.
//
// A tray program is called on at any moment and must show at once, the first time as every
// time. prepare(), once the program has started, makes a hidden window over each monitor and the
// screen capture's buffers, and writes them once. The closed overlay windows and the buffers are
// kept for the next capture, whatever ended the last one, however long ago: memory written for
// the first time costs a fault per page, which under a virtual machine's shadow page tables
// makes a 1080p overlay's two screen-sized buffers 100-250 ms late; kept, they cost shared
// memory the size of two pictures of the screen, and no private memory.
class CaptureStore final : public QObject {
    Q_OBJECT
public:
    // Names of the capture's application-wide notifications, as notificationPosted carries them.
    static constexpr const char* kWillBeginCaptureProcess = "WillBeginCaptureProcess";
    static constexpr const char* kDidBeginCaptureProcess = "DidBeginCaptureProcess";
    static constexpr const char* kDidPerfromCaptureOnScreen = "DidPerfromCaptureOnScreen";

    // `systemBus` carries the login manager's sleep signal (tests pass a private bus).
    CaptureStore(platformgui::ScreenCapture& screenCapture, platformgui::Clipboard& clipboard, runtime::Clock& clock,
                 QDBusConnection systemBus);
    ~CaptureStore() override;

    // Set by the application after construction; overlays open only once all three are set.
    void setStores(CapturePoster* postStore, CaptureDestination* appStore, CaptureWindowOpener* windowManager);
    void setAnalytics(CaptureAnalytics* analytics) { context_.analytics = analytics; }
    void setPngEncoder(PngEncoder encoder) { context_.encodePng = std::move(encoder); }
    void setShowAIReply(std::function<bool()> showAIReply) { context_.showAIReply = std::move(showAIReply); }
    // How many overlay windows are on screen now; by default counted from the application's
    // visible, exposed windows titled "Capture Overlay".
    void setOnScreenOverlayCounter(std::function<int()> counter) { onScreenOverlays_ = std::move(counter); }

    // Returns at once. Asked again while a capture is on screen, it ends that capture (the hotkey
    // pressed twice leaves, as Escape does); while the monitors are being read, it does nothing.
    void startCapture();
    // The same, for callers that wait for the overlays to be open.
    QCoro::Task<void> capture();

    // Makes ready what the next capture's overlays need without reading the screen (above).
    void prepare();

    void closeAllOverlayWindows();
    const std::vector<CaptureOverlayWindow*>& windows() const noexcept { return windows_; }
    // Closed overlay windows waiting for the next capture.
    const std::vector<CaptureOverlayWindow*>& keptWindows() const noexcept { return keptWindows_; }
    bool isCapturing() const noexcept { return !windows_.empty(); }
    // The confirmation card of the last copy, while it is shown.
    CopyDoneCard* copyCard() const { return copyCard_; }

signals:
    void notificationPosted(const QString& name);
    // An overlay is shown over `screen`'s output: on the compositor's overlay layer, or as a window.
    void overlayOpened(QScreen* screen, bool onOverlayLayer);
    // The last overlay closed.
    void captureEnded();
    // The desktop is most likely asking the user whether the program may read the screen; the
    // capture goes on once it is answered.
    void waitingForPermission();
    // The desktop is about to ask the user, in a dialog of its own, whether programs may read
    // the screen (it asks once); the capture goes on once it is answered.
    void permissionDialogComing();
    // The desktop answered its permission dialog, or the capture waiting on it ended.
    void permissionDialogOver();
    // No overlay opens: the screen could not be read (the desktop's reason in `message`).
    void captureFailed(const QString& message);

private slots:
    void prepareForSleep(bool sleeping);

private:
    void openOverlayWindow(const platformgui::MonitorImage& monitor);
    CaptureOverlayWindow* makeWindow(platformgui::MonitorImage monitor);
    void giveKeyboardToAnOverlay();
    void overlayWillClose(CaptureOverlayWindow* window);
    void scheduleOverlayCheck();
    void verifyOverlayWindows();
    void showCopiedConfirmation(QScreen* screen);
    void captureEndedOnEveryMonitor();
    void post(const char* name);

    platformgui::ScreenCapture& screenCapture_;
    CaptureContext context_;
    runtime::Clock& clock_;
    std::vector<CaptureOverlayWindow*> windows_;
    std::vector<CaptureOverlayWindow*> keptWindows_;  // owned: closed, hidden, ready for the next capture
    bool freezing_ = false;
    platformgui::X11KeyboardHold keyboardHold_;
    QPointer<QWindow> previousFocus_;
    // The desktop's active window when the capture began, when it was not ours (X11).
    std::optional<std::uint32_t> previousDesktopWindow_;
    // The capture on screen was sent on to the conversation window.
    bool sentToConversation_ = false;
    // The application's windows the running capture hid, to show again when it ends.
    std::vector<PutAwayWindow> putAway_;
    std::function<int()> onScreenOverlays_;
    runtime::TimerHandle overlayCheck_;
    QPointer<CopyDoneCard> copyCard_;
    runtime::TimerHandle copyCardTimer_;
};

}  // namespace nuvlo::capture
