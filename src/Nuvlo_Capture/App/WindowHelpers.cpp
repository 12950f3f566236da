#include "Nuvlo_Capture/App/WindowHelpers.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace nuvlo::capture {

std::vector<QWidget*> windowsNotTitled(const std::vector<QWidget*>& windows, const std::vector<std::string>& titles) {
    std::vector<QWidget*> kept;
    for (QWidget* window : windows) {
        const std::string title = window->windowTitle().toStdString();
        if (std::find(titles.begin(), titles.end(), title) == titles.end()) kept.push_back(window);
    }
    return kept;
}

bool isClosableApplicationWindow(const QWidget* window) {
    if (window->objectName().isEmpty() || !window->isVisible()) return false;
    const Qt::WindowType type = window->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen) return false;
    const Qt::WindowFlags flags = window->windowFlags();
    // The legacy tray's icon window and the capture's own surfaces pass the window manager by.
    if (flags.testFlag(Qt::BypassWindowManagerHint) || flags.testFlag(Qt::X11BypassWindowManagerHint)) return false;
    return !flags.testFlag(Qt::WindowDoesNotAcceptFocus);
}

void closeWindows(const std::vector<std::string>& titles) {
    std::vector<QWidget*> candidates;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isClosableApplicationWindow(widget)) candidates.push_back(widget);
    }
    for (QWidget* window : windowsNotTitled(candidates, titles)) window->close();
}

namespace {

// While a window is hidden Qt does not know the window manager's frame around it, and places it
// by the frame or by the content depending on how the window was first positioned: shown again,
// it may stand off by the frame. Once shown the frame is known, and the position set again is
// exact.
void correctPositionOnceShown(QWindow* window, QPoint position, int attemptsLeft = 40) {
    QTimer::singleShot(25, window, [window, position, attemptsLeft] {
        if (!window->isVisible()) return;
        if (!window->isExposed()) {
            if (attemptsLeft > 0) correctPositionOnceShown(window, position, attemptsLeft - 1);
            return;
        }
        if (window->position() != position) window->setPosition(position);
    });
}

}  // namespace

std::vector<PutAwayWindow> putAwayWindows() {
    std::vector<PutAwayWindow> putAway;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isClosableApplicationWindow(widget)) putAway.push_back({widget, widget->geometry().topLeft()});
    }
    for (const PutAwayWindow& entry : putAway) entry.window->hide();
    return putAway;
}

void bringBack(const std::vector<PutAwayWindow>& windows) {
    // Windows of their own first, then the dialogs over them, so a dialog finds its window shown.
    for (const bool dialogs : {false, true}) {
        for (const PutAwayWindow& entry : windows) {
            QWidget* window = entry.window.data();
            // Closed for good meanwhile (destroyed), or already shown again by someone else.
            if (!window || window->isVisible() || (window->parentWidget() != nullptr) != dialogs) continue;
            // A window shown again without a position of its own is placed anew by the window
            // manager (openbox does). Set on the window itself, the position counts even where
            // Qt believes the window is there already, which a widget's move() would skip.
            QWindow* handle = window->windowHandle();
            if (handle) {
                handle->setPosition(entry.position);
            } else {
                window->move(entry.position);
            }
            window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, false);
            if (handle) correctPositionOnceShown(handle, entry.position);
        }
    }
}

void presentWindow(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

void closeOnEscapeAndCloseKey(QWidget* window) {
    // Ctrl+W named outright: the desktop's Close binding differs between platform themes, and a
    // second shortcut on the same keys would make both ambiguous.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, window, [window] { window->close(); });
    }
}

}  // namespace nuvlo::capture
