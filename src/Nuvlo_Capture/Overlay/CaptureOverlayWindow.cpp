#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWindow>

#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "PlatformGui/Backends/WaylandOutputPlacement.h"

namespace nuvlo::capture {

CaptureOverlayWindow::CaptureOverlayWindow(platformgui::MonitorImage monitor, CaptureContext& context)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      screen_(monitor.screen) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromLatin1(kTitle));
    const QRect geometry = monitor.geometry;
    view_ = new CaptureOverlayView(std::move(monitor), context, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The native window must exist on the monitor's own screen before it is placed there.
    if (screen_) {
        setScreen(screen_);
    }
    setGeometry(geometry);
    setFixedSize(geometry.size());
    // A Wayland client cannot place its windows: asking the compositor for full screen on the
    // window's output is what makes it cover exactly that output.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) setWindowState(Qt::WindowFullScreen);
}

CaptureOverlayWindow::~CaptureOverlayWindow() = default;

QScreen* CaptureOverlayWindow::monitorScreen() const { return screen_; }

void CaptureOverlayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Under Wayland the overlay's output is named in the full-screen request (no-op elsewhere).
    if (screen_) platformgui::showFullScreenOnOutput(windowHandle(), screen_);
}

void CaptureOverlayWindow::closeEvent(QCloseEvent* event) {
    emit willClose(this);
    view_->overlayClosing();
    QWidget::closeEvent(event);
}

}  // namespace nuvlo::capture
