#pragma once

#include <QWidget>

#include "PlatformGui/ScreenCapture/ScreenCapture.h"

namespace nuvlo::capture {

class CaptureOverlayView;
struct CaptureContext;

// The borderless window laid over one monitor during a capture: always on top, outside the
// window manager's decorations, covering the monitor exactly, with the overlay view as content.
// Closing hides it and lets go of its view (and with it the frozen picture); the capture store
// learns of every close through willClose, keeps the window, and shows the next capture of the
// same monitor in it with a fresh view: the native window and its screen-sized paint buffer are
// made once, not on every capture. A window made for a monitor whose image is null is prepared
// ahead of a capture: no view yet, and its paint buffer made by writePaintBufferOnce().
class CaptureOverlayWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "Capture Overlay";

    CaptureOverlayWindow(platformgui::MonitorImage monitor, CaptureContext& context);
    ~CaptureOverlayWindow() override;

    QScreen* monitorScreen() const;
    // The view of the capture shown now; only while the window is on screen.
    CaptureOverlayView& view() const { return *view_; }
    // Whether the window is on the compositor's overlay layer (Wayland with the layer shell)
    // rather than a full-screen window.
    bool onOverlayLayer() const { return onOverlayLayer_; }
    // Whether the window covers this monitor as it is now (same screen, same geometry).
    bool covers(const platformgui::MonitorImage& monitor) const;
    // Takes the next capture of its monitor: a fresh view over the picture, ready to show.
    void present(platformgui::MonitorImage monitor);
    // Makes the window's paint buffer (as big as the monitor) and writes every pixel of it once,
    // off screen, so that the first frame of a capture writes into memory already mapped.
    void writePaintBufferOnce();
    // Whether the window holds its paint buffer.
    bool holdsPaintBuffer() const;

signals:
    void willClose(nuvlo::capture::CaptureOverlayWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CaptureContext& context_;
    CaptureOverlayView* view_ = nullptr;
    QPointer<QScreen> screen_;
    bool onOverlayLayer_ = false;
    QRect monitorGeometry_;
};

}  // namespace nuvlo::capture
