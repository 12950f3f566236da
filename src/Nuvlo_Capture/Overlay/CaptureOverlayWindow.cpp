#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"
#include "PlatformGui/Backends/WaylandOutputPlacement.h"
#include "PlatformGui/Backends/WaylandOverlayLayer.h"

namespace nuvlo::capture {

CaptureOverlayWindow::CaptureOverlayWindow(platformgui::MonitorImage monitor, CaptureContext& context)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      context_(context),
      screen_(monitor.screen),
      monitorGeometry_(monitor.geometry) {
    setWindowTitle(QString::fromLatin1(kTitle));
    const QRect geometry = monitor.geometry;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (!monitor.image.isNull()) present(std::move(monitor));
    // The native window must exist on the monitor's own screen before it is placed there.
    if (screen_) {
        setScreen(screen_);
    }
    setGeometry(geometry);
    // A Wayland client cannot place its windows: the overlay layer of the window's output where
    // the compositor has one, else full screen on that output, makes it cover exactly the output.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        createWinId();
        onOverlayLayer_ = platformgui::placeOnOverlayLayer(windowHandle(), screen_);
        if (onOverlayLayer_) return;
        setWindowState(Qt::WindowFullScreen);
    }
    setFixedSize(geometry.size());
}

CaptureOverlayWindow::~CaptureOverlayWindow() = default;

QScreen* CaptureOverlayWindow::monitorScreen() const { return screen_; }

bool CaptureOverlayWindow::covers(const platformgui::MonitorImage& monitor) const {
    return screen_ && monitor.screen == screen_ && monitor.geometry == monitorGeometry_ && windowHandle() &&
           windowHandle()->screen() == screen_;
}

void CaptureOverlayWindow::writePaintBufferOnce() {
    QBackingStore* store = backingStore();
    if (!store || !windowHandle()) return;
    // The size the window's first frame asks for, so that frame finds the buffer as it is.
    const QRect whole(QPoint(), size());
    store->resize(whole.size());
    store->beginPaint(whole);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, Qt::black);
    }
    store->endPaint();
}

bool CaptureOverlayWindow::holdsPaintBuffer() const {
    // The store is sized to the window when prepared or first drawn, and stays so while the window lives.
    const QBackingStore* store = backingStore();
    return store && !store->size().isEmpty();
}

void CaptureOverlayWindow::present(platformgui::MonitorImage monitor) {
    view_ = new CaptureOverlayView(std::move(monitor), context_, this);
    layout()->addWidget(view_);
}

void CaptureOverlayWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Under Wayland the overlay's output is named in the full-screen request (no-op elsewhere).
    if (screen_ && !onOverlayLayer_) platformgui::showFullScreenOnOutput(windowHandle(), screen_);
}

void CaptureOverlayWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!view_) return;
    emit willClose(this);
    // The view goes on the next turn: the close may come from inside one of its own handlers.
    CaptureOverlayView* view = std::exchange(view_, nullptr);
    view->overlayClosing();
    view->hide();
    view->deleteLater();
}

}  // namespace nuvlo::capture
