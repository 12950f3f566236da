#pragma once

#include <QCoroTask>
#include <QCursor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>
#include <string>

#include "Nuvlo_Capture/Overlay/SelectionTracker.h"
#include "NuvloRuntime/TimerHandle.h"
#include "PlatformGui/ScreenCapture/ScreenCapture.h"

class QLabel;

namespace nuvlo::capture {

class CaptureToolbar;
struct CaptureContext;

// The content of an overlay: the monitor's frozen picture, dimmed except for the selection, the
// selection's frame and handles, the pointer's coordinates before anything is selected, and the
// result toolbar with its three actions. Escape, Ctrl+C and Return work whether or not the
// toolbar is visible: the overlay that takes the keyboard (as soon as it is shown, and again when
// the pointer enters another monitor's overlay) grabs it (on X11 a server grab), so the keys
// reach it even where the window manager gave the focus to another program.
// Copy or send over no selection leaves a hint on the overlay instead of doing nothing silently.
//
// Once a selection is made the keyboard adjusts it in device pixels (the picture's own): the
// arrows move it by one pixel, Shift+arrows by ten; Ctrl+arrows move its right or bottom edge
// (Right and Down grow it, Left and Up shrink it), Alt+arrows its left or top edge (Left and Up
// grow it). Its size in pixels, as copy and send would cut it, shows beside it; "?" shows and
// hides the list of keys.
class CaptureOverlayView final : public QWidget {
    Q_OBJECT
public:
    CaptureOverlayView(platformgui::MonitorImage monitor, CaptureContext& context, QWidget* parent);
    ~CaptureOverlayView() override;

    const QRectF& selection() const { return tracker_.selection(); }
    const SelectionTracker& tracker() const { return tracker_; }
    const platformgui::MonitorImage& monitor() const { return monitor_; }
    CaptureToolbar& toolbar() const { return *toolbar_; }
    // The hint shown when copy or send found nothing selected; empty while none shows.
    QString hint() const;
    // The list of keys "?" shows; empty while hidden.
    QString keyList() const;
    // The size readout beside the selection, in device pixels ("640 × 480"); empty without one.
    QString sizeReadout() const;
    // Where the readout is drawn, in the overlay's points.
    QRectF sizeReadoutRect() const;
    static constexpr std::chrono::milliseconds kHintDuration{2500};
    bool isPointerMonitorInstalled() const { return pointerMonitor_; }
    QPointF lastPointerPosition() const { return mousePos_; }
    // Black's opacity over the unselected part of the picture.
    qreal dimming() const;

    // The three results; each records its analytics event first.
    void cancel();
    QCoro::Task<void> copyToClipboard();
    QCoro::Task<void> send();

    // Another overlay began the capture (delivered after the drag that began it has returned).
    void captureBeganOnSomeMonitor();
    // Called by the window as it closes.
    void overlayClosing();
    // Raises the overlay, gives it the focus and grabs the keyboard; once shown.
    void takeKeyboard();

    // The coordinate cursor: the capture cross with the pointer's position in points beside it.
    static QPixmap coordinateCursorImage(QPointF position);

signals:
    void captureBegan();
    void copied(QScreen* screen);
    // Sent, and the conversation window opens for it as the overlay closes: the user goes on
    // there rather than in the program they came from.
    void sentToConversation();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHover(bool hover);
    void holdKeyboard();
    void selectionChanged();
    void updateCursor(QPointF position);
    // The pointer's position in points from the pixel the display server puts it on, where the
    // server can tell and the event is that pointer's: Qt 6.4 hands widgets whole points, which
    // at 1.5 or 2 pixels per point cannot reach every pixel. Elsewhere the event's own position.
    QPointF exactPointerPosition(QPointF reported) const;
    std::optional<QImage> croppedSelection() const;
    void closeOverlay();
    void showNothingSelectedHint();
    bool stepSelection(const QKeyEvent& event);
    QFont readoutFont() const;
    void toggleKeyList();
    // The overlay that holds the selection when another monitor's overlay began the capture.
    CaptureOverlayView* selectingOverlay() const;

    platformgui::MonitorImage monitor_;
    CaptureContext& context_;
    SelectionTracker tracker_;
    CaptureToolbar* toolbar_;
    std::string inputText_;  // what the user wrote for a sent capture; nothing edits it yet
    bool hover_ = false;
    bool pointerMonitor_ = false;
    bool pointerMonitorRetired_ = false;  // once any overlay began, coordinates stop everywhere
    bool resultInFlight_ = false;  // copy or send is encoding: a second press does nothing
    bool closed_ = false;          // the capture left; the window no longer belongs to this view
    QPointF mousePos_;
    QLabel* hint_ = nullptr;
    QLabel* keyList_ = nullptr;
    runtime::TimerHandle hintTimer_;
    runtime::TimerHandle grabRetryTimer_;
    int grabAttemptsLeft_ = 0;
};

}  // namespace nuvlo::capture
