#pragma once

// The application as one object: it makes the services of the run, then the application's
// state objects in a fixed order (the capture, the workspace store, the application's choices,
// the permissions, the capture queue, the window manager, the update checker), links them, and
// starts the shell: the global capture hotkey, the tray icon and its menu, the start-up session
// and its reactions, and the hand-over of captures and image files from later starts of the
// program. Everything here lives on the main thread and needs a QApplication.

#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "Nuvlo_Capture/App/WindowManager.h"

class QImage;
class QMenu;
class QWidget;

namespace nuvlo::platform {
struct LaunchCommand;
}

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

class AppSettings;
class AppStore;
class CaptureStore;
class PermissionStore;
class PostStore;
class ShellDelegate;
class ShellSession;
class ShellTelemetry;
class TrayMenu;
class UpdateChecker;

class CaptureApplication final : public QObject {
    Q_OBJECT
public:
    struct Options {
        // The deployment's application ID when empty.
        std::string applicationID;
        // What the menu's Quit does; QCoreApplication::quit when not given.
        std::function<void()> quit;
        // Run once, before the first window of the program (one of its own, the capture's
        // overlay, the permission explanation) is made: work that every window needs but the tray
        // icon does not (the fonts' fallbacks, which read the whole font database) waits until the
        // icon shows.
        std::function<void()> beforeFirstWindow;
    };

    CaptureApplication();
    explicit CaptureApplication(Options options);
    ~CaptureApplication() override;
    CaptureApplication(const CaptureApplication&) = delete;
    CaptureApplication& operator=(const CaptureApplication&) = delete;

    // Shows the tray icon, grabs the hotkey and starts the first user load. Once.
    void start();

    // A request of this start: show (nothing to do: the tray icon is there), a capture, image
    // files to send, a sign-in callback.
    void handle(const platform::LaunchCommand& command);
    // The same request from a later start, which the user made while this one runs: a plain
    // start shows the program (the capture queue, or the onboarding when signed out), and the
    // window a sign-in callback finishes in comes to the front over the browser. They come
    // forward with the later start's `activationToken` (see platformgui::bringToFront).
    void handleHandedOver(const platform::LaunchCommand& command, const std::string& activationToken);

    // The views of the application's windows are registered by whoever builds them; a window
    // without a view shows an empty one.
    using WindowContent = std::function<QWidget*(const WindowManager::SharedObjects&)>;
    void registerWindowContent(AppWindow window, WindowContent content);
    // The tray menu's "Settings" opens what is registered here; nothing until then.
    void setSettingsOpener(std::function<void()> open);

    store::NuvloStore& nuvloStore();
    CaptureStore& captureStore();
    AppStore& appStore();
    ShellTelemetry& telemetry();
    const std::string& applicationID() const;
    PostStore& postStore();
    PermissionStore& permissionStore();
    WindowManager& windowManager();
    ShellSession& session();
    AppSettings& settings();
    TrayMenu& trayMenu();
    ShellDelegate& delegate();
    // Null when the deployment names no update feed.
    UpdateChecker* updateChecker();
    bool isHotkeyActive() const;

signals:
    // "ScheduleAICapture": images handed over while no capture destination is chosen; the AI
    // session window keeps them until the user picks one.
    void scheduleAICapture(const std::vector<QImage>& images);
    // "SizeExceedLimitAlert": an image file handed over was too large (or unreadable).
    void sizeExceedLimitAlert();
    // The program is ready: tray icon shown, hotkey grab tried.
    void ready();

private slots:
    // login1's PrepareForSleep: false when the machine wakes.
    void prepareForSleep(bool sleeping);

private:
    struct Parts;
    void connectStores();
    void upload(std::vector<std::string> files);
    void beforeWindows();
    // A start-up that gave up for now, and the queue, go on at once when the network comes back.
    void watchReachability();

    std::unique_ptr<Parts> parts_;
    bool started_ = false;
};

}  // namespace nuvlo::capture
