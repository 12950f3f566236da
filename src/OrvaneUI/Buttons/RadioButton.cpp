#include "OrvaneUI/Buttons/RadioButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/RadioGroup.h"
#include "OrvaneUI/Buttons/RadioToggleStyle.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

namespace {

// Qt's radio button with the kit's circle: Qt's styles draw the circle from palette roles a dark
// palette leaves dark (a dark outline on a dark window), and no ring the kit's rules can vouch for.
class KitRadioIndicator final : public QRadioButton {
public:
    explicit KitRadioIndicator(QWidget* parent) : QRadioButton(parent) { repaintOnFocusChange(this, this); }
    QSize sizeHint() const override { return {RadioToggleStyleView::kCircleArea, RadioToggleStyleView::kCircleArea}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area((width() - RadioToggleStyleView::kCircleArea) / 2.0, (height() - RadioToggleStyleView::kCircleArea) / 2.0,
                          RadioToggleStyleView::kCircleArea, RadioToggleStyleView::kCircleArea);
        drawRadioCircle(painter, area, {isChecked(), isEnabled(), isDown(), showsFocusRing(this), accentColor()});
    }
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

}  // namespace

RadioButton::RadioButton(bool isOn, qreal spacing, QWidget* label, QWidget* parent)
    : QWidget(parent), label_(label), radio_(new KitRadioIndicator(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(spacing));
    row->addWidget(label_, 0, Qt::AlignVCenter);
    row->addWidget(radio_, 0, Qt::AlignVCenter);
    radio_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Narrower than its label when it must be: the label then elides.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    radio_->setAccessibleName(shownName(label_));
    radio_->setChecked(isOn);
    reported_ = isOn;
    // Alone in its parent, Qt's exclusivity has no group to hold it on: a click on the circle of
    // a checked one would uncheck it. A radio choice is only ever made, so any click turns it on.
    connect(radio_, &QRadioButton::clicked, this, [this] { write(true); });
    label_->installEventFilter(this);
    setFocusProxy(radio_);
}

RadioButton::RadioButton(bool isOn, qreal spacing, const QString& title, QWidget* parent)
    : RadioButton(isOn, spacing, makePlainLabel(title), parent) {}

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
