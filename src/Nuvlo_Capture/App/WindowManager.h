#pragma once

// Opens the application's ordinary windows (onboarding, the permission request, the AI session)
// by identifier from wherever the request comes. Each window is built once, on its first
// request, and kept: closing it only hides it, and the next request shows the same window again
// with its content and its last position. Identifiers without a window of their own (post,
// sendingQueue, captureOverlay) open nothing. Main thread only.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

#include "Nuvlo_Capture/CaptureEnvironment.h"

class QScreen;

namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::capture {

class AppStore;
class CaptureStore;
class PermissionStore;
class PostStore;
class UpdateChecker;

class WindowManager final : public QObject, public CaptureWindowOpener {
    Q_OBJECT
public:
    // The stores the windows' contents receive.
    struct SharedObjects {
        store::NuvloStore* nuvloStore = nullptr;
        CaptureStore* captureStore = nullptr;
        AppStore* appStore = nullptr;
        PermissionStore* permissionStore = nullptr;
        PostStore* postStore = nullptr;
        UpdateChecker* updateChecker = nullptr;
        WindowManager* windowManager = nullptr;
    };
    // Builds the view a window shows (the shell registers the views it owns). Null, or no
    // builder for the window: an empty view.
    using ContentBuilder = std::function<QWidget*(AppWindow, const SharedObjects&)>;

    struct WindowStyle {
        int width = 0;
        int height = 0;
        const char* title = "";
        bool closable = true;
        bool miniaturizable = true;
        // Escape and Ctrl+W close it (dialogs; not the AI session, whose fields use Escape).
        bool closesOnKeys = false;
        // Whether the user may resize it (its content can grow), down to the minimum.
        bool resizable = false;
        int minimumWidth = 0;
        int minimumHeight = 0;
    };
    // Size, title and buttons of each window; nothing for the identifiers without a window.
    static std::optional<WindowStyle> styleOf(AppWindow window);
    // What the window manager's title bar takes above a window, which the work area does not
    // leave out: about what common themes draw at 150%.
    static constexpr int kTitleBarAllowance = 40;
    // A window's size on a screen whose work area is `workArea`: as wanted where it fits.
    static QSize fittedWindowSize(QSize wanted, const QRect& workArea);

    WindowManager();
    ~WindowManager() override;

    // Where the windows' places are remembered, one per window and screen (none: only for the run).
    platform::UserDefaults* placeMemory = nullptr;
    // Places `window` (not shown yet, or hidden) on the screen the user is on, inside its work
    // area: where the user last left it there, else centred at `wanted` size; `key` names it
    // among the remembered places. After it is shown, the window manager's real frame is checked
    // too. Its places are remembered from now on.
    void place(QWidget* window, const std::string& key, QSize wanted, QSize minimum);
    // The screen the user is on: the one under the pointer.
    static QScreen* usersScreen();
    // The screen's work area in points, whole device pixels only.
    static QRect usableArea(const QScreen& screen);

    store::NuvloStore* nuvloStore = nullptr;
    AppStore* appStore = nullptr;
    CaptureStore* captureStore = nullptr;
    PermissionStore* permissionStore = nullptr;
    PostStore* postStore = nullptr;
    UpdateChecker* updateChecker = nullptr;
    ContentBuilder contentBuilder;

    void open(AppWindow window) override;

    // The window built for `window`, if any is recorded.
    QWidget* window(AppWindow window) const;
    bool hasEntry(AppWindow window) const { return windows_.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeWindow(AppWindow window);
    std::string placeKey(const std::string& key, const QScreen* screen) const;
    void rememberPlace(QWidget* window);

    std::map<AppWindow, QPointer<QWidget>> windows_;
    // The places of the run, by placeKey(); written to placeMemory too when there is one.
    std::map<std::string, QRect> places_;
    // The windows placed here, by their key and wanted size.
    struct Placed {
        std::string key;
        QSize wanted;
        QSize minimum;
    };
    std::map<QWidget*, Placed> placed_;
};

}  // namespace nuvlo::capture
