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

#include "Nuvlo_Capture/CaptureEnvironment.h"

namespace nuvlo::store {
class NuvloStore;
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

    std::map<AppWindow, QPointer<QWidget>> windows_;
};

}  // namespace nuvlo::capture
