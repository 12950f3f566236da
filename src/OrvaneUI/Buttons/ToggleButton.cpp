#include "OrvaneUI/Buttons/ToggleButton.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/LayoutMirroring.h"
#include "OrvaneUI/Layout/ViewHelpers.h"

namespace orvane::ui {

SwitchControl::SwitchControl(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    repaintOnFocusChange(this, this);
}

void SwitchControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor trackColor = isChecked() ? accentColor() : withOpacity(systemGray(), 0.35);
    if (!isEnabled()) trackColor = withOpacity(trackColor, 0.5);
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    painter.fillPath(path, trackColor);
    const qreal knobInset = 2;
    const qreal knobSide = track.height() - 2 * knobInset;
    // On, the knob sits at the trailing end: the left one in a right-to-left interface.
    const qreal knobX = isChecked() ? track.right() - knobInset - knobSide : track.left() + knobInset;
    painter.setPen(QPen(withOpacity(Qt::black, 0.15), 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(visualRect(this, QRectF(knobX, track.top() + knobInset, knobSide, knobSide)));
    if (showsFocusRing(this)) drawFocusRing(painter, path, trackColor);
}

ToggleButton::ToggleButton(bool isOn, std::function<void()> action, QWidget* label, QWidget* parent)
    : QWidget(parent), isOn_(isOn), action_(std::move(action)), switch_(new SwitchControl) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (label != nullptr) row->addWidget(label);
    row->addWidget(switch_);
    // The switch is what takes the focus: it carries the label's words to assistive technology.
    switch_->setAccessibleName(shownName(label));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The switch shows the owner's value once shown and after every change the owner makes.
    follower_ = new AppearAndChange<bool>(this, isOn_, [this](const bool& value) {
        const QSignalBlocker quiet(switch_);
        switch_->setChecked(value);
    });
    connect(switch_, &QAbstractButton::toggled, this, &ToggleButton::displayedChanged);
}

bool ToggleButton::localIsOn() const { return switch_->isChecked(); }

void ToggleButton::setIsOn(bool isOn) {
    isOn_ = isOn;
    follower_->setValue(isOn);
}

void ToggleButton::displayedChanged(bool shown) {
    if (shown == isOn_) return;
    action_();
    // On a later turn of the event loop the switch returns to the owner's latest value, which
    // the action may have changed.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QSignalBlocker quiet(switch_);
            switch_->setChecked(isOn_);
        },
        Qt::QueuedConnection);
}

}  // namespace orvane::ui
