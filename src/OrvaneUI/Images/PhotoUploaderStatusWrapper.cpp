/*
 * Wraps the owner's picture content with a mark for the current phase: a progress ring while
 * loading or uploading, an error badge after a failure. The wrapper reads its phase once, in the
 * constructor, so a new phase needs a new wrapper. The mark stays outside the layout and is placed
 * by hand over the content's corner, again after each resize. The badge opens a popup with the
 * error's text on click or key.
 */
#include "OrvaneUI/Images/PhotoUploaderStatusWrapper.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "OrvaneUI/Buttons/CircularProgressView.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {
namespace {

const QColor kBadgeRed(255, 59, 48);

}  // namespace

// The text is fixed for the badge's lifetime. It is also the accessible description, so assistive
// tools can read the error without opening the popup.
PhotoUploaderErrorBadge::PhotoUploaderErrorBadge(QString errorText, QWidget* parent)
    : QWidget(parent), errorText_(std::move(errorText)) {
    setFixedSize(kSize, kSize);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleControl(this, QAccessible::Button, tr("Error"));
    setAccessibleDescription(errorText_);
    repaintOnFocusChange(this, this);
}

// The popup is built on first use and then reused. It is a child of the badge and is deleted with
// it.
void PhotoUploaderErrorBadge::togglePopup() {
    if (popup_ && popup_->isVisible()) {
        popup_->hide();
        return;
    }
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup_);
        auto* label = new QLabel(popup_);
        label->setTextFormat(Qt::PlainText);  // errors can carry text from outside
        label->setText(errorText_);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMaximumWidth(280);
        layout->addWidget(label);
    }
    // The size must be settled before the move, which centres by width: with the anchor at x = 500
    // and a popup 200 wide, its left edge goes to 400. A popup is a window of its own, hence the
    // global coordinates.
    popup_->adjustSize();
    // Below the badge, centred on it: the popup points up at what opened it.
    const QPoint anchor = mapToGlobal(QPoint(width() / 2, height()));
    popup_->move(anchor.x() - popup_->width() / 2, anchor.y() + 4);
    popup_->show();
}

void PhotoUploaderErrorBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    painter.setPen(Qt::NoPen);
    // A white disc 2 points inside the badge keeps the mark legible on any picture.
    painter.setBrush(Qt::white);
    painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
    // The filled circle with the exclamation mark cut out of it.
    QPainterPath circle;
    // The half-point inset keeps the smoothed edge from being clipped at the widget's border.
    circle.addEllipse(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    QPainterPath mark;
    const qreal cx = bounds.center().x();
    // The mark is laid out on a grid of 20 units across the badge, so it scales with the size. The
    // bar runs from 4.5 to 12 and the dot from 13.4 to 16.2, leaving a gap of 1.4 units.
    const qreal unit = bounds.width() / 20.0;
    mark.addRoundedRect(QRectF(cx - 1.2 * unit, 4.5 * unit, 2.4 * unit, 7.5 * unit), 1.2 * unit, 1.2 * unit);
    mark.addEllipse(QPointF(cx, 14.8 * unit), 1.4 * unit, 1.4 * unit);
    painter.setBrush(kBadgeRed);
    painter.drawPath(circle.subtracted(mark));
    if (showsFocusRing(this)) drawFocusRing(painter, circle);
}

void PhotoUploaderErrorBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        togglePopup();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PhotoUploaderErrorBadge::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        togglePopup();
        return;
    }
    QWidget::keyPressEvent(event);
}

DefaultPhotoUploaderStatusWrapper::DefaultPhotoUploaderStatusWrapper(const PhotoUploaderPhase& phase,
                                                                     const Content& content, QWidget* parent)
    : QWidget(parent) {
    using State = PhotoUploaderPhase::State;
    const State state = phase.state();
    const bool showsImage = state == State::uploading || state == State::success;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content is told "no picture" in the empty, loading and failed phases, so it must be able
    // to draw a placeholder. It may also return null.
    content_ = content ? content(showsImage ? std::optional<QImage>(phase.image()) : std::nullopt) : nullptr;
    if (content_) {
        layout->addWidget(content_);
        // Outer layouts then stretch or hold the wrapper just as they would the content itself.
        setSizePolicy(content_->sizePolicy());
    }

    // At most one of ring_ and badge_ is created, which placeOverlay() relies on; the empty and
    // success phases have neither.
    if (state == State::loading || state == State::uploading) {
        ring_ = new CircularProgressView(this);
        ring_->size(kRingSize).lineWidth(state == State::loading ? 4 : 2).strokeColor(accentColor());
        if (state == State::loading) {
            const auto progress = phase.progress();
            ring_->progress(progress ? progress->fractionCompleted() : 0.0);
        } else {
            // An uploading phase carries no progress object, so the ring is given no fraction.
            ring_->progress(std::nullopt);
        }
    } else if (state == State::failure) {
        badge_ = new PhotoUploaderErrorBadge(photoUploaderErrorText(phase.error()), this);
    }
    // The layout may not have placed the content yet; resizeEvent() repeats the placement.
    placeOverlay();
}

void DefaultPhotoUploaderStatusWrapper::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlay();
}

void DefaultPhotoUploaderStatusWrapper::placeOverlay() {
    QWidget* overlay = ring_ ? static_cast<QWidget*>(ring_) : badge_;
    if (!overlay) return;
    const QSize size = overlay->sizeHint();
    // At the corner of the picture area, wherever the layout puts it.
    const QRect area = content_ ? content_->geometry() : rect();
    const bool leftToRight = layoutDirection() == Qt::LeftToRight;
    // QRect::right() is left + width - 1, hence the + 1: an area 100 wide starting at 0 and a mark
    // 20 wide give x = 80. Right-to-left layouts use the left corner instead.
    const int x = leftToRight ? area.right() + 1 - size.width() : area.left();
    overlay->setGeometry(x, area.bottom() + 1 - size.height(), size.width(), size.height());
    overlay->raise();
}

}  // namespace orvane::ui
