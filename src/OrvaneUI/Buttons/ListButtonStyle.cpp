#include "OrvaneUI/Buttons/ListButtonStyle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/LayoutMirroring.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {
constexpr int kChevronWidth = 6;
}

QColor ListButtonStyle::highlightColor(bool selected) {
    return withOpacity(selected ? accentColor() : systemGray(), kHighlightOpacity);
}

qreal ListButtonStyle::highlightOpacity(bool selected, bool hovering, bool pressed, bool enabled) {
    if (selected) return 1;
    return enabled && (hovering || pressed) ? 1 : 0;
}

PrimitiveButtonWrapper* ListButtonStyle::makeBody(QWidget* label, std::function<void()> trigger,
                                                  QWidget* parent) const {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    auto* view = new ListButtonStyleView(false, showIndicator, selected, label);
    wrapper->setContent(view);
    QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &ListButtonStyleView::setPressed);
    const auto* text = qobject_cast<QLabel*>(label);
    setAccessibleControl(wrapper, QAccessible::ListItem, text != nullptr ? text->text() : QString());
    setAccessibleCheckState(wrapper, selected ? Qt::Checked : Qt::Unchecked);
    return wrapper;
}

PrimitiveButtonWrapper* ListButtonStyle::makeBody(const QString& title, std::function<void()> trigger,
                                                  QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

ListButtonStyleView::ListButtonStyleView(bool isPressed, bool showIndicator, bool selected, QWidget* content,
                                         QWidget* parent)
    : QWidget(parent), pressed_(isPressed), showIndicator_(showIndicator), selected_(selected),
      ticker_(new FrameTicker(this, [this] { return strength_.isMovingAt(now()); })) {
    auto* row = new QHBoxLayout(this);
    const int trailing = ListButtonStyle::kHorizontalInset + (showIndicator_ ? kChevronWidth + 8 : 0);
    row->setContentsMargins(ListButtonStyle::kHorizontalInset, ListButtonStyle::kVerticalInset, trailing,
                            ListButtonStyle::kVerticalInset);
    row->addWidget(content, 0, Qt::AlignVCenter);
    row->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    strength_.jumpTo(ListButtonStyle::highlightOpacity(selected_, false, pressed_, true));
}

nuvlo::runtime::Clock::TimePoint ListButtonStyleView::now() const { return animationClock(this).now(); }

QColor ListButtonStyleView::backgroundColor() const {
    return withOpacity(ListButtonStyle::highlightColor(selected_), strength_.valueAt(now()));
}

void ListButtonStyleView::retarget() {
    const qreal target = ListButtonStyle::highlightOpacity(selected_, hovering_, pressed_, isEnabled());
    if (target == strength_.target()) return;
    strength_.animateTo(target, now(), ListButtonStyle::kHoverAnimation, TimingCurve::easeIn);
    ticker_->start();
    update();
}

void ListButtonStyleView::setPressed(bool pressed) {
    pressed_ = pressed;
    retarget();
}

void ListButtonStyleView::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    hovering_ = true;
    retarget();
}

void ListButtonStyleView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    hovering_ = false;
    retarget();
}

void ListButtonStyleView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) retarget();
}

void ListButtonStyleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), ListButtonStyle::kCornerRadius, ListButtonStyle::kCornerRadius);
    painter.fillPath(shape, backgroundColor());
    if (showIndicator_) {
        // A small chevron pointing to the trailing side, vertically centred at the trailing inset.
        const qreal right = width() - ListButtonStyle::kHorizontalInset;
        const qreal middle = height() / 2.0;
        QPainterPath chevron;
        chevron.moveTo(right - kChevronWidth, middle - kChevronWidth);
        chevron.lineTo(right, middle);
        chevron.lineTo(right - kChevronWidth, middle + kChevronWidth);
        painter.setPen(QPen(isEnabled() ? secondaryLabelColor() : systemGray(), 1.5, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(visualTransform(this).map(chevron));
    }
    if (showsFocusRing(parentWidget())) drawFocusRing(painter, shape);
}

}  // namespace orvane::ui
