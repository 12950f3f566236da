#include "OrvaneUI/Buttons/RadioButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>

#include "OrvaneUI/Buttons/RadioGroup.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

RadioButton::RadioButton(bool isOn, qreal spacing, QWidget* label, QWidget* parent)
    : QWidget(parent), label_(label), radio_(new QRadioButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(spacing));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(radio_, 0, Qt::AlignVCenter);
    radio_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (const auto* text = qobject_cast<QLabel*>(label_)) radio_->setAccessibleName(text->text());
    radio_->setChecked(isOn);
    reported_ = isOn;
    // Alone in its parent, Qt's exclusivity has no group to hold it on: a click on the circle of
    // a checked one would uncheck it. A radio choice is only ever made, so any click turns it on.
    connect(radio_, &QRadioButton::clicked, this, [this] { write(true); });
    label_->installEventFilter(this);
    setFocusProxy(radio_);
    dress();
}

RadioButton::RadioButton(bool isOn, qreal spacing, const QString& title, QWidget* parent)
    : RadioButton(isOn, spacing, makePlainLabel(title), parent) {}

// Qt draws the radio button; the kit gives its dot the accent colour while it can be used. Only
// that role is set, and not for the disabled state, so a disabled radio's dot stays the
// palette's dimmed text like the rest of a disabled control.
void RadioButton::dress() {
    QPalette palette = radio_->palette();
    palette.setColor(QPalette::Active, QPalette::Text, accentColor());
    palette.setColor(QPalette::Inactive, QPalette::Text, accentColor());
    palette.setColor(QPalette::Disabled, QPalette::Text, parentWidget() ? parentWidget()->palette().color(QPalette::Disabled, QPalette::Text)
                                                                         : QApplication::palette().color(QPalette::Disabled, QPalette::Text));
    radio_->setPalette(palette);
}

void RadioButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) dress();
}

bool RadioButton::isOn() const { return radio_->isChecked(); }

void RadioButton::setIsOn(bool isOn) {
    radio_->setChecked(isOn);
    reported_ = isOn;
}

void RadioButton::bind(RadioItem* item) {
    item_ = item;
    setIsOn(item->isOn());
    connect(item, &RadioItem::isOnChanged, this, &RadioButton::setIsOn);
}

void RadioButton::write(bool isOn) {
    if (item_) {
        item_->setIsOn(isOn);
        // The item decides: a write it refuses leaves the control as the item says.
        setIsOn(item_->isOn());
        return;
    }
    // Qt has already checked a clicked radio button; a click on the label has not.
    const bool changed = isOn != reported_;
    setIsOn(isOn);
    reported_ = isOn;
    if (changed) emit isOnChanged(isOn);
}

bool RadioButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ && event->type() == QEvent::MouseButtonRelease && isEnabled()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && label_->rect().contains(mouse->position().toPoint())) write(true);
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvane::ui
