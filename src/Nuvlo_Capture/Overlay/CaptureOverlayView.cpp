#include "Nuvlo_Capture/Overlay/CaptureOverlayView.h"

#include <QGuiApplication>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

#include "Nuvlo_Capture/CaptureContext.h"
#include "Nuvlo_Capture/Overlay/CaptureOverlayWindow.h"
#include "Nuvlo_Capture/Overlay/CaptureToolbar.h"
#include "Nuvlo_Capture/Overlay/ResultGeometry.h"

namespace nuvlo::capture {

using namespace std::chrono_literals;

namespace {

Qt::CursorShape resizeCursorOf(SelectionGrip grip) {
    switch (grip) {
    case SelectionGrip::top:
    case SelectionGrip::bottom: return Qt::SizeVerCursor;
    case SelectionGrip::leading:
    case SelectionGrip::trailing: return Qt::SizeHorCursor;
    case SelectionGrip::topLeading:
    case SelectionGrip::bottomTrailing: return Qt::SizeFDiagCursor;
    case SelectionGrip::bottomLeading:
    case SelectionGrip::topTrailing: return Qt::SizeBDiagCursor;
    case SelectionGrip::center: return Qt::SizeAllCursor;
    }
    return Qt::ArrowCursor;
}

QPixmap captureCross() {
    QPixmap cross(32, 32);
    cross.fill(Qt::transparent);
    QPainter painter(&cross);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
        painter.setPen(QPen(color, width));
        painter.drawLine(16, 2, 16, 12);
        painter.drawLine(16, 20, 16, 30);
        painter.drawLine(2, 16, 12, 16);
        painter.drawLine(20, 16, 30, 16);
    }
    return cross;
}

// What an arrow key does to the selection: plain (or with Shift) it moves the whole selection;
// with Ctrl it moves the right or bottom edge, with Alt the left or top edge.
struct ArrowStep {
    Qt::Key key;
    QPointF direction;
    SelectionGrip withControl;
    SelectionGrip withAlt;
};
constexpr ArrowStep kArrowSteps[] = {
    {Qt::Key_Left, {-1, 0}, SelectionGrip::trailing, SelectionGrip::leading},
    {Qt::Key_Right, {1, 0}, SelectionGrip::trailing, SelectionGrip::leading},
    {Qt::Key_Up, {0, -1}, SelectionGrip::bottom, SelectionGrip::top},
    {Qt::Key_Down, {0, 1}, SelectionGrip::bottom, SelectionGrip::top},
};
constexpr int kShiftStepPixels = 10;

QLabel* overlayCaption(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: rgba(0,0,0,0.7); border-radius: 12px; padding: 12px 20px; }"));
    return label;
}

}  // namespace

CaptureOverlayView::CaptureOverlayView(platformgui::MonitorImage monitor, CaptureContext& context, QWidget* parent)
    : QWidget(parent),
      monitor_(std::move(monitor)),
      context_(context),
      tracker_([this] { emit captureBegan(); }),
      toolbar_(new CaptureToolbar(this)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Selections reach the picture's last pixel, which may end a fraction of a point past the
    // output's size in points (1920 pixels at 1.75 are 1097.14 points, laid out as 1097).
    const qreal density = monitor_.devicePixelRatio > 0 ? monitor_.devicePixelRatio : 1.0;
    tracker_.setMonitorSize(QSizeF(monitor_.geometry.size()).expandedTo(QSizeF(monitor_.image.size()) / density));
    tracker_.setPixelDensity(density);
    toolbar_->hide();
    connect(toolbar_, &CaptureToolbar::closeClicked, this, [this] { cancel(); });
    connect(toolbar_, &CaptureToolbar::copyClicked, this, [this] { copyToClipboard(); });
    connect(toolbar_, &CaptureToolbar::sendClicked, this, [this] { send(); });
}

CaptureOverlayView::~CaptureOverlayView() = default;

qreal CaptureOverlayView::dimming() const {
    const bool hoverActive = hover_ && !tracker_.isPrevented();
    return hoverActive && !tracker_.didBeginCapture() ? 0.05 : 0.5;
}

void CaptureOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The picture at its own density, the shared pixels never copied for us: where the window's
    // ratio is the picture's (X11 at any factor, Wayland at whole scales) each pixel lands on its
    // own device pixel; elsewhere the window's buffer resamples it for the screen only. A window
    // that Qt rounded a fraction of a pixel past the picture shows black there, never stale pixels.
    const qreal density = monitor_.devicePixelRatio > 0 ? monitor_.devicePixelRatio : 1.0;
    const QRectF picture(QPointF(), QSizeF(monitor_.image.size()) / density);
    if (!picture.contains(QRectF(rect()))) painter.fillRect(rect(), Qt::black);
    painter.drawImage(picture, monitor_.image);
    // The shade around the selection as up to four bands: plain rectangles take the painter's
    // fast fill, where a path with a hole is rasterised span by span over the whole monitor.
    const QColor shade(0, 0, 0, qRound(255 * dimming()));
    const QRectF whole(rect());
    const QRectF selection = tracker_.selection();
    const QRectF hole = selection.intersected(whole);
    if (hole.isEmpty()) {
        painter.fillRect(whole, shade);
    } else {
        painter.fillRect(QRectF(whole.left(), whole.top(), whole.width(), hole.top() - whole.top()), shade);
        painter.fillRect(QRectF(whole.left(), hole.bottom(), whole.width(), whole.bottom() - hole.bottom()), shade);
        painter.fillRect(QRectF(whole.left(), hole.top(), hole.left() - whole.left(), hole.height()), shade);
        painter.fillRect(QRectF(hole.right(), hole.top(), whole.right() - hole.right(), hole.height()), shade);
    }
    if (!hasSelection(selection)) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(selection);
    painter.setBrush(Qt::white);
    for (SelectionGrip grip : kSelectionHandles) {
        painter.drawEllipse(handleCenter(grip, selection), kHandleDiameter / 2, kHandleDiameter / 2);
    }
    const QString readout = sizeReadout();
    if (readout.isEmpty()) return;
    const QRectF box = sizeReadoutRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(readoutFont());
    painter.drawText(box, Qt::AlignCenter, readout);
}

QString CaptureOverlayView::sizeReadout() const {
    if (!hasSelection(tracker_.selection())) return {};
    // The pixels copy and send cut, so the number is the size of the picture the user gets.
    const auto pixels = pixelCropRect(tracker_.selection(), monitor_.devicePixelRatio, monitor_.image.size());
    const QSize size = pixels ? pixels->size() : QSize(0, 0);
    return QStringLiteral("%1 \u00d7 %2").arg(size.width()).arg(size.height());
}

QRectF CaptureOverlayView::sizeReadoutRect() const {
    const QRectF selection = tracker_.selection();
    const QFontMetricsF metrics(readoutFont());
    const QSizeF box(metrics.horizontalAdvance(sizeReadout()) + 12, metrics.height() + 6);
    constexpr qreal gap = 6;
    // Above the selection's top-left corner; inside it where the monitor's top edge leaves no room.
    QPointF origin(selection.left(), selection.top() - gap - box.height());
    if (origin.y() < 0) origin.setY(selection.top() + gap);
    origin.setX(std::clamp(origin.x(), qreal(0), std::max(qreal(0), width() - box.width())));
    return {origin, box};
}

QFont CaptureOverlayView::readoutFont() const {
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

QPointF CaptureOverlayView::exactPointerPosition(QPointF reported) const {
    const qreal density = monitor_.devicePixelRatio;
    if (density == 1.0 || !(density > 0) || !monitor_.pointerPixel) return reported;
    const std::optional<QPoint> pixel = monitor_.pointerPixel();
    if (!pixel) return reported;
    // The pixel's own edge in points: the selection rule turns it back into exactly this pixel.
    const QPointF exact = QPointF(*pixel) / density;
    // Rounding moves a point by half a point at most. Farther off, the event is not the pointer
    // the server knows (a synthesized one, or the pointer has gone on since): keep the event's.
    const QPointF off = exact - reported;
    if (std::abs(off.x()) >= 1 || std::abs(off.y()) >= 1) return reported;
    return exact;
}

void CaptureOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    tracker_.press(exactPointerPosition(event->position()));
}

void CaptureOverlayView::mouseMoveEvent(QMouseEvent* event) {
    QPointF position = event->position();
    if (tracker_.isDragging()) {
        position = exactPointerPosition(position);
        tracker_.move(position);
        selectionChanged();
    }
    if (pointerMonitor_) mousePos_ = position;
    updateCursor(position);
}

void CaptureOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !tracker_.isDragging()) return;
    const bool wasFirst = tracker_.isFirstCapture();
    const QPointF position = exactPointerPosition(event->position());
    tracker_.release(position);
    selectionChanged();
    if (wasFirst && !tracker_.isFirstCapture()) unsetCursor();
    updateCursor(position);
}

void CaptureOverlayView::selectionChanged() {
    const QRectF selection = tracker_.selection();
    if (hasSelection(selection)) {
        if (hint_) hint_->hide();
        toolbar_->adjustSize();
        const QRectF frame = toolbarRect(selection, toolbar_->sizeHint(), QSizeF(size()));
        toolbar_->setGeometry(frame.toAlignedRect());
        toolbar_->show();
        toolbar_->raise();
    } else {
        toolbar_->hide();
    }
    update();
}

void CaptureOverlayView::updateCursor(QPointF position) {
    const QRectF selection = tracker_.selection();
    if (hasSelection(selection) && !tracker_.isFirstCapture()) {
        for (SelectionGrip grip : kSelectionHandles) {
            const QPointF center = handleCenter(grip, selection);
            if (QRectF(center - QPointF(kHandleDiameter / 2, kHandleDiameter / 2), QSizeF(kHandleDiameter, kHandleDiameter))
                    .contains(position)) {
                setCursor(resizeCursorOf(grip));
                return;
            }
        }
        const qreal pad = kFramePadding;
        if (selection.adjusted(-pad, -pad, pad, pad).contains(position)) {
            setCursor(Qt::SizeAllCursor);
            return;
        }
    }
    if (pointerMonitor_ && !tracker_.didBeginCapture()) {
        setCursor(QCursor(coordinateCursorImage(position), 16, 16));
        return;
    }
    if (tracker_.isDragging()) return;  // keep what the drag began with
    setCursor(Qt::ArrowCursor);
}

QPixmap CaptureOverlayView::coordinateCursorImage(QPointF position) {
    const QPixmap cross = captureCross();
    const int w = cross.width(), h = cross.height();
    QPixmap image(w + 20, h + 20);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawPixmap(0, 0, cross);
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    const QString text = QString::number(static_cast<long long>(position.x())) + '\n' +
                         QString::number(static_cast<long long>(position.y()));
    const QRectF textBox(w - 10, h - 14, 30, 28);
    // A light shadow and a white outline keep the black digits legible on any picture.
    painter.setPen(QColor(211, 211, 211));
    painter.drawText(textBox.translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text);
    painter.setPen(Qt::white);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        painter.drawText(textBox.translated(offset), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter.setPen(Qt::black);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop, text);
    return image;
}

void CaptureOverlayView::enterEvent(QEnterEvent* event) {
    setHover(true);
    updateCursor(event->position());
}

void CaptureOverlayView::leaveEvent(QEvent*) { setHover(false); }

void CaptureOverlayView::setHover(bool hover) {
    if (hover == hover_) return;
    const bool wasActive = hover_ && !tracker_.isPrevented();
    hover_ = hover;
    if (!pointerMonitor_ && !pointerMonitorRetired_) pointerMonitor_ = true;
    if (!wasActive && hover_ && !tracker_.isPrevented()) takeKeyboard();
    update();
}

void CaptureOverlayView::captureBeganOnSomeMonitor() {
    tracker_.preventCapture();
    pointerMonitor_ = false;
    pointerMonitorRetired_ = true;
    if (!tracker_.isDragging()) updateCursor(mapFromGlobal(QCursor::pos()));
    update();
}

void CaptureOverlayView::takeKeyboard() {
    QWidget* overlay = window();
    overlay->raise();
    overlay->activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
    // The window manager may keep the focus elsewhere (or refuse it to an unmanaged window): the
    // keyboard grab makes Escape, Return and Ctrl+C reach the capture anyway. Closing releases it.
    if (!isVisible()) return;
    if (QWidget::keyboardGrabber() != this) {
        grabKeyboard();
        grabAttemptsLeft_ = 20;
    }
    holdKeyboard();
}

// Qt counts its grab as held even when the display server refused it (a window not viewable yet
// on a busy machine, another client's grab for a moment): ask for it again, a few times a second
// for a second, until it is granted. A platform without keyboard grabs refuses each time.
void CaptureOverlayView::holdKeyboard() {
    QWindow* handle = window()->windowHandle();
    if (!isVisible() || QWidget::keyboardGrabber() != this || !handle) return;
    if (!handle->setKeyboardGrabEnabled(true) && grabAttemptsLeft_ > 0) {
        --grabAttemptsLeft_;
        grabRetryTimer_ = context_.clock->schedule(50ms, [this] { holdKeyboard(); });
    }
}

CaptureOverlayView* CaptureOverlayView::selectingOverlay() const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* overlay = qobject_cast<CaptureOverlayWindow*>(top);
        if (!overlay || overlay == window() || !overlay->isVisible()) continue;
        CaptureOverlayView& view = overlay->view();
        if (!view.tracker().isPrevented()) return &view;
    }
    return nullptr;
}

void CaptureOverlayView::keyPressEvent(QKeyEvent* event) {
    // The keys come to the overlay holding the keyboard; the selection may be on another monitor.
    if (event->key() != Qt::Key_Escape && tracker_.isPrevented()) {
        if (CaptureOverlayView* selecting = selectingOverlay()) {
            QKeyEvent forwarded(event->type(), event->key(), event->modifiers(), event->text());
            QCoreApplication::sendEvent(selecting, &forwarded);
            return;
        }
    }
    if (event->key() == Qt::Key_Escape) {
        cancel();
    } else if (event->key() == Qt::Key_Question) {
        toggleKeyList();
    } else if (stepSelection(*event)) {
        selectionChanged();
    } else if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        copyToClipboard();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        send();
    } else {
        QWidget::keyPressEvent(event);
    }
}

bool CaptureOverlayView::stepSelection(const QKeyEvent& event) {
    const auto* arrow = std::find_if(std::begin(kArrowSteps), std::end(kArrowSteps), [&](const ArrowStep& step) { return step.key == event.key(); });
    if (arrow == std::end(kArrowSteps)) return false;
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    // One device pixel is 1/scale of a point: steps count the picture's pixels, not points.
    const int pixels = modifiers.testFlag(Qt::ShiftModifier) ? kShiftStepPixels : 1;
    const QPointF translation = arrow->direction * pixels / monitor_.devicePixelRatio;
    SelectionGrip grip = SelectionGrip::center;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        grip = arrow->withControl;
    } else if (modifiers.testFlag(Qt::AltModifier)) {
        grip = arrow->withAlt;
    }
    return tracker_.step(grip, translation);
}

QString CaptureOverlayView::keyList() const { return keyList_ && keyList_->isVisible() ? keyList_->text() : QString(); }

void CaptureOverlayView::toggleKeyList() {
    if (keyList_ && keyList_->isVisible()) {
        keyList_->hide();
        return;
    }
    if (!keyList_) {
        keyList_ = overlayCaption(this);
        keyList_->setText(QStringLiteral("Drag to select an area\n"
                                         "Arrows: move the selection by a pixel (Shift: by ten)\n"
                                         "Ctrl+arrows: move the right or bottom edge\n"
                                         "Alt+arrows: move the left or top edge\n"
                                         "Return: send \u00b7 Ctrl+C: copy \u00b7 Escape: leave\n"
                                         "?: show or hide these keys"));
    }
    keyList_->adjustSize();
    keyList_->move((width() - keyList_->width()) / 2, (height() - keyList_->height()) / 2);
    keyList_->show();
    keyList_->raise();
}

std::optional<QImage> CaptureOverlayView::croppedSelection() const {
    const auto pixels = pixelCropRect(tracker_.selection(), monitor_.devicePixelRatio, monitor_.image.size());
    if (!pixels) return std::nullopt;
    return monitor_.image.copy(*pixels);
}

void CaptureOverlayView::closeOverlay() {
    // Once closed, the window may already show the next capture with another view.
    if (!closed_) window()->close();
}

void CaptureOverlayView::overlayClosing() {
    closed_ = true;
    if (QWidget::keyboardGrabber() == this) releaseKeyboard();
    hintTimer_.cancel();
    grabRetryTimer_.cancel();
    pointerMonitor_ = false;
}

void CaptureOverlayView::cancel() {
    context_.record(analytics_event::cancelCaptureResult);
    closeOverlay();
}

QString CaptureOverlayView::hint() const { return hint_ && hint_->isVisible() ? hint_->text() : QString(); }

void CaptureOverlayView::showNothingSelectedHint() {
    // Made on first use: a styled label costs the first frame time it does not need.
    if (!hint_) {
        hint_ = overlayCaption(this);
        hint_->setAlignment(Qt::AlignCenter);
    }
    hint_->setText(QStringLiteral("Drag to select an area first"));
    hint_->adjustSize();
    hint_->move((width() - hint_->width()) / 2, (height() - hint_->height()) / 2);
    hint_->show();
    hint_->raise();
    if (context_.clock) hintTimer_ = context_.clock->schedule(kHintDuration, [this] { hint_->hide(); });
}

QCoro::Task<void> CaptureOverlayView::copyToClipboard() {
    if (resultInFlight_) co_return;  // the first press is still encoding; it alone counts
    context_.record(analytics_event::copyCaptureResult);
    std::optional<QImage> cropped = croppedSelection();
    if (!cropped) {
        showNothingSelectedHint();  // the capture stays on screen
        co_return;
    }
    QPointer<CaptureOverlayView> self(this);
    platformgui::Clipboard* clipboard = context_.clipboard;
    resultInFlight_ = true;
    auto encoding = context_.encodePng(*cropped);
    const std::optional<QByteArray> png = co_await std::move(encoding);
    if (!self || closed_) co_return;  // the capture was left meanwhile
    resultInFlight_ = false;
    // The clipboard changes only with a finished PNG: a failed encoding keeps what it held. The
    // card confirms only what the clipboard took.
    if (png && clipboard && clipboard->setPNG(*png)) emit copied(monitor_.screen);
    closeOverlay();
}

QCoro::Task<void> CaptureOverlayView::send() {
    if (resultInFlight_) co_return;
    context_.record(analytics_event::sendCaptureResult);
    if (!context_.appStore || !context_.postStore) co_return;
    std::optional<core::WorkspaceData> workspace = context_.appStore->currentWorkspace();
    if (!workspace) co_return;
    std::optional<core::GroupData> group = context_.appStore->currentGroup();
    if (!group) co_return;
    std::optional<QImage> cropped = croppedSelection();
    if (!cropped) {
        showNothingSelectedHint();
        co_return;
    }
    QPointer<CaptureOverlayView> self(this);
    const CaptureContext& context = context_;
    resultInFlight_ = true;
    auto encoding = context.encodePng(*cropped);
    const std::optional<QByteArray> png = co_await std::move(encoding);
    if (!self || closed_) co_return;
    resultInFlight_ = false;
    if (png && context.clipboard) context.clipboard->setPNG(*png);
    std::string text = inputText_;
    const bool toConversation = context.showAIReply() && context.windowManager;
    // Before the close, which ends the capture and decides where the keyboard goes.
    if (toConversation) emit sentToConversation();
    closeOverlay();
    if (toConversation) context.windowManager->open(AppWindow::aiSession);
    // Sending reports its own outcome; the capture is already off the screen.
    std::vector<QImage> images{*cropped};
    auto posting = context.postStore->post(std::move(text), std::move(images), std::move(*workspace), std::move(*group));
}

}  // namespace nuvlo::capture
