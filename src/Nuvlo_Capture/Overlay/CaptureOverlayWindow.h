#pragma once

#include <QWidget>

#include "PlatformGui/ScreenCapture/ScreenCapture.h"

namespace nuvlo::capture {

class CaptureOverlayView;
struct CaptureContext;

// The borderless window laid over one monitor during a capture: always on top, outside the
// window manager's decorations, covering the monitor exactly, with the overlay view as content.
// It deletes itself once closed; the capture store learns of every close through willClose.
class CaptureOverlayWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Capture Overlay";

    CaptureOverlayWindow(platformgui::MonitorImage monitor, CaptureContext& context);
    ~CaptureOverlayWindow() override;

    QScreen* monitorScreen() const;
    CaptureOverlayView& view() const { return *view_; }

signals:
    void willClose(nuvlo::capture::CaptureOverlayWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CaptureOverlayView* view_;
    QPointer<QScreen> screen_;
};

}  // namespace nuvlo::capture
