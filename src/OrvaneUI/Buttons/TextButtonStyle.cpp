#include "OrvaneUI/Buttons/TextButtonStyle.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Layout/SizeReaders.h"

namespace orvane::ui {

PrimitiveButtonWrapper* TextButtonStyle::makeBody(QWidget* label, std::function<void()> trigger,
                                                  QWidget* parent) const {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    QWidget* content = new LoadableButtonStyleView(loading, Qt::white, label);
    if (square) content = new SquareContainer(content);
    auto* view = new TextButtonStyleView(*this, content);
    wrapper->setContent(view);
    QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &TextButtonStyleView::setPressed);
    return wrapper;
}

PrimitiveButtonWrapper* TextButtonStyle::makeBody(const QString& title, std::function<void()> trigger,
                                                  QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

TextButtonStyleView::TextButtonStyleView(const TextButtonStyle& style, QWidget* content, QWidget* parent)
    : ButtonBodyView(content, style.size, style.block, style.square, HoverTracking::whileEnabled, parent),
      color_(style.color), shape_(style.shape) {
    setForegroundColor(content, color());
}

QColor TextButtonStyleView::color() const { return color_.value_or(primaryLabelColor()); }

qreal TextButtonStyleView::fillOpacity() const {
    if (!isEnabled()) return 0;
    if (isPressed()) return TextButtonStyle::kPressedOpacity;
    return TextButtonStyle::kHoveredOpacity * hoverFraction();
}

void TextButtonStyleView::paintEvent(QPaintEvent*) {
    const qreal opacity = fillOpacity();
    const bool ring = showsFocusRing(parentWidget());
    if (opacity <= 0 && !ring) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = shape_.shape(QRectF(rect()));
    if (opacity > 0) painter.fillPath(shape, withOpacity(color(), opacity));
    if (ring) drawFocusRing(painter, shape);
}

void TextButtonStyleView::changeEvent(QEvent* event) {
    ButtonBodyView::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) update();
    // Without a colour of its own the label follows the palette's text colour.
    if (event->type() == QEvent::PaletteChange && !color_) setForegroundColor(content(), color());
}

}  // namespace orvane::ui
