#include "Nuvlo_Capture/App/WindowManager.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <QCursor>
#include <QTimer>
#include <QWindow>

#include "Nuvlo_Capture/App/WindowHelpers.h"
#include "Nuvlo_Capture/App/WindowPlacement.h"
#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

std::optional<WindowManager::WindowStyle> WindowManager::styleOf(AppWindow window) {
    switch (window) {
    // The permission request closes like any dialog: its close button, Escape or Ctrl+W.
    case AppWindow::permissionRequest: return WindowStyle{350, 400, "", true, false, true};
    // Sign-out keeps the onboarding open by its title, so the title matters beyond display.
    case AppWindow::onboarding: return WindowStyle{800, 500, kOnboardingWindowTitle, true, true, true};
    // The conversation grows with the window: the user may make it taller or maximise it.
    case AppWindow::aiSession: return WindowStyle{480, 700, "Nuvlo Capture", true, true, false, true, 380, 420};
    case AppWindow::post:
    case AppWindow::sendingQueue:
    case AppWindow::captureOverlay:
        return std::nullopt;
    }
    return std::nullopt;
}

QSize WindowManager::fittedWindowSize(QSize wanted, const QRect& workArea) {
    if (!workArea.isValid()) return wanted;
    return wanted.boundedTo(QSize(workArea.width(), std::max(1, workArea.height() - kTitleBarAllowance)));
}

WindowManager::WindowManager() = default;

WindowManager::~WindowManager() {
    for (auto& [id, window] : windows_) delete window.data();
}

QWidget* WindowManager::window(AppWindow window) const {
    const auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : found->second.data();
}

void WindowManager::open(AppWindow window) {
    if (QWidget* existing = this->window(window)) {
        // Closed (hidden): it comes back on the screen the user is on now.
        if (!existing->isVisible()) {
            if (const auto found = placed_.find(existing); found != placed_.end()) {
                place(existing, found->second.key, found->second.wanted, found->second.minimum);
            }
        }
        presentWindow(existing);
        return;
    }
    // An identifier without a window records an entry without one, so the next request looks again.
    windows_[window] = makeWindow(window);
}

QWidget* WindowManager::makeWindow(AppWindow window) {
    const std::optional<WindowStyle> style = styleOf(window);
    if (!style) return nullptr;

    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style->closable) flags |= Qt::WindowCloseButtonHint;
    if (style->miniaturizable) flags |= Qt::WindowMinimizeButtonHint;
    auto* frame = new QWidget(nullptr, flags);
    // The identifier names the window, so the window helpers know it as one of the application's.
    frame->setObjectName(QString::fromUtf8(rawValue(window).data(), static_cast<qsizetype>(rawValue(window).size())));
    frame->setWindowTitle(QString::fromUtf8(style->title));
    // On a small or scaled screen (1366x768, or 1080 pixels at 150%) a window taller than the
    // work area would have its bottom out of reach: it shrinks to the work area, less its frame,
    // where it does not fit. A window whose content cannot grow keeps that size.
    QScreen* screen = usersScreen();
    const QRect area = screen ? usableArea(*screen) : QRect();
    const QSize wanted(style->width, style->height);
    const QSize minimum = style->resizable ? QSize(style->minimumWidth, style->minimumHeight) : wanted;
    if (!style->resizable) frame->setFixedSize(fittedWindowSize(wanted, area));
    frame->installEventFilter(this);
    if (style->closesOnKeys) closeOnEscapeAndCloseKey(frame);

    const SharedObjects shared{nuvloStore, captureStore, appStore, permissionStore, postStore, updateChecker, this};
    QWidget* content = contentBuilder ? contentBuilder(window, shared) : nullptr;
    if (!content) content = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    place(frame, std::string(rawValue(window)), wanted, minimum);
    frame->show();
    frame->raise();
    frame->activateWindow();
    return frame;
}

QScreen* WindowManager::usersScreen() {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect WindowManager::usableArea(const QScreen& screen) {
    // At a fractional scale Qt rounds the work area's device pixels to whole points, which may
    // give it part of a point more than the screen has: a window placed to the area's very edge
    // would reach a device pixel past it (under the panel, off the screen). The area is taken in
    // by a point on each side then.
    const QRect area = screen.availableGeometry();
    const qreal ratio = screen.devicePixelRatio();
    return ratio == std::floor(ratio) ? area : area.adjusted(1, 1, -1, -1);
}

std::string WindowManager::placeKey(const std::string& key, const QScreen* screen) const {
    // A screen is known by its output's name and size: the same name at another size (another
    // monitor plugged into the same port, another scale) is another screen.
    const QSize size = screen->geometry().size();
    return "windowPlace." + key + "." + screen->name().toStdString() + "." + std::to_string(size.width()) + "x" +
           std::to_string(size.height());
}

void WindowManager::place(QWidget* window, const std::string& key, QSize wanted, QSize minimum) {
    if (!placed_.contains(window)) {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this, window] { placed_.erase(window); });
    }
    placed_[window] = Placed{key, wanted, minimum};
    QScreen* screen = usersScreen();
    if (!screen) return;
    const std::string where = placeKey(key, screen);
    std::optional<QRect> remembered;
    if (const auto found = places_.find(where); found != places_.end()) {
        remembered = found->second;
    } else if (placeMemory) {
        if (const auto text = placeMemory->string(where)) remembered = WindowPlacement::fromText(*text);
    }
    const bool fixed = window->minimumSize() == window->maximumSize();
    const QRect area = usableArea(*screen);
    // At a fractional scale a place in points is known only to within a point (a frame of 22
    // pixels is 15 points at 1.5, not 14.67): a window right under the panel would seem to reach
    // a point into it, and be moved down at every opening.
    const qreal ratio = screen->devicePixelRatio();
    const int slack = ratio == std::floor(ratio) ? 0 : 1;
    const QRect tolerated = screen->availableGeometry().adjusted(-slack, -slack, slack, slack);
    // The frame Qt knows once the window was shown; a guess before.
    const QMargins known = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QMargins frame = known.isNull() ? WindowPlacement::assumedFrame() : known;
    const QSize least = fixed ? window->size() : minimum;
    // Where the user left the window is where it goes while that is still inside the work area
    // (the guessed frame, larger than most, is no reason to move it: the check once shown below
    // moves it in should its real frame reach out).
    std::optional<QRect> exact;
    if (remembered && remembered->isValid()) {
        const QRect candidate(remembered->topLeft(), fixed ? window->size() : remembered->size().expandedTo(least));
        if (tolerated.contains(candidate.marginsAdded(known))) exact = candidate;
    }
    const QRect placed = exact ? *exact
                               : WindowPlacement::place(fixed ? window->size() : wanted, least, area, frame,
                                                        fixed && remembered ? std::optional(QRect(remembered->topLeft(), window->size())) : remembered);
    if (!fixed) window->setMinimumSize(least.boundedTo(placed.size()));
    // Set on the window itself: a hidden window's widget geometry may be what Qt believes
    // already, which a widget's setGeometry() would skip.
    if (QWindow* handle = window->windowHandle()) {
        handle->setGeometry(placed);
    }
    window->setGeometry(placed);
    // The real frame is known once the window is shown: moved in again if it reaches out.
    QPointer<QWidget> guarded(window);
    QTimer::singleShot(200, this, [this, guarded, area, tolerated] {
        if (!guarded || !guarded->isVisible() || !guarded->windowHandle()) return;
        const QMargins real = guarded->windowHandle()->frameMargins();
        const QRect outer = guarded->geometry().marginsAdded(real);
        if (tolerated.contains(outer)) return;
        const QRect inside = WindowPlacement::place(guarded->size(), guarded->minimumSize(), area, real, guarded->geometry());
        guarded->windowHandle()->setGeometry(inside);
    });
}

void WindowManager::rememberPlace(QWidget* window) {
    const auto found = placed_.find(window);
    if (found == placed_.end() || !window->windowHandle()) return;
    QScreen* screen = window->windowHandle()->screen();
    if (!screen) return;
    const std::string where = placeKey(found->second.key, screen);
    const QRect place = window->geometry();
    if (places_[where] == place) return;
    places_[where] = place;
    if (placeMemory) placeMemory->setString(where, WindowPlacement::text(place));
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    // Where the user leaves a window is where it comes back on that screen.
    if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow() && !widget->isMinimized()) rememberPlace(widget);
    }
    // A window that is destroyed when closed loses its entry, so the next request builds anew;
    // the windows built here are only hidden and keep theirs.
    if (event->type() == QEvent::Close) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->testAttribute(Qt::WA_DeleteOnClose)) {
            for (auto it = windows_.begin(); it != windows_.end(); ++it) {
                if (it->second == widget) {
                    windows_.erase(it);
                    break;
                }
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace nuvlo::capture
