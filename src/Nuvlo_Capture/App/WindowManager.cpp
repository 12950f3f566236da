#include "Nuvlo_Capture/App/WindowManager.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "Nuvlo_Capture/App/WindowHelpers.h"

namespace nuvlo::capture {

std::optional<WindowManager::WindowStyle> WindowManager::styleOf(AppWindow window) {
    switch (window) {
    // The permission request closes like any dialog: its close button, Escape or Ctrl+W.
    case AppWindow::permissionRequest: return WindowStyle{350, 400, "", true, false, true};
    // Sign-out keeps the window titled "Onboarding" open, so the title matters beyond display.
    case AppWindow::onboarding: return WindowStyle{800, 500, "Onboarding", true, true, true};
    case AppWindow::aiSession: return WindowStyle{480, 700, "Nuvlo Capture", true, true};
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
    // None of these windows is resizable, so on a small or scaled screen (1366x768, or 1080
    // pixels at 150%) one taller than the work area would have its bottom out of reach: it
    // keeps its size where it fits and shrinks to the work area, less a title bar, where not.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    frame->setFixedSize(fittedWindowSize(QSize(style->width, style->height), area));
    frame->installEventFilter(this);
    if (style->closesOnKeys) closeOnEscapeAndCloseKey(frame);

    const SharedObjects shared{nuvloStore, captureStore, appStore, permissionStore, postStore, updateChecker, this};
    QWidget* content = contentBuilder ? contentBuilder(window, shared) : nullptr;
    if (!content) content = new QWidget;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);

    if (area.isValid()) {
        const QPoint centred = area.center() - QPoint(frame->width() / 2, frame->height() / 2);
        frame->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top() + kTitleBarAllowance));
    }
    frame->show();
    frame->raise();
    frame->activateWindow();
    return frame;
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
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
