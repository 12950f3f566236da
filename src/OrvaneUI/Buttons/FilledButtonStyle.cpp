#include "OrvaneUI/Buttons/FilledButtonStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"

namespace orvane::ui {

PrimitiveButtonWrapper* FilledButtonStyle::makeBody(QWidget* label, std::function<void()> trigger,
                                                    QWidget* parent) const {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    auto* view = new FilledButtonStyleView(*this, new LoadableButtonStyleView(loading, Qt::white, label));
    wrapper->setContent(view);
    QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &FilledButtonStyleView::setPressed);
    return wrapper;
}

PrimitiveButtonWrapper* FilledButtonStyle::makeBody(const QString& title, std::function<void()> trigger,
                                                    QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

FilledButtonStyleView::FilledButtonStyleView(const FilledButtonStyle& style, QWidget* content, QWidget* parent)
    : ButtonBodyView(content, style.size, style.block, style.square, HoverTracking::whileEnabled, parent),
      color_(style.color), shape_(style.shape) {
    // The label stays white, also when the button is disabled.
    setForegroundColor(this, Qt::white);
}

QColor FilledButtonStyleView::bgColor() const { return color_.value_or(accentColor()); }

qreal FilledButtonStyleView::brightness() const {
    if (isPressed()) return FilledButtonStyle::kPressedBrightness;
    return FilledButtonStyle::kHoveredBrightness * hoverFraction();
}

QColor FilledButtonStyleView::fillColor() const {
    return brightened(isEnabled() ? bgColor() : systemGray(), brightness());
}

void FilledButtonStyleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shape_.shape(QRectF(rect()));
    painter.fillPath(shape, fillColor());
    if (showsFocusRing(parentWidget())) drawFocusRing(painter, shape, fillColor());
}

void FilledButtonStyleView::changeEvent(QEvent* event) {
    ButtonBodyView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
}

}  // namespace orvane::ui
