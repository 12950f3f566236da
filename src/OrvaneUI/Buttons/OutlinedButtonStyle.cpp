#include "OrvaneUI/Buttons/OutlinedButtonStyle.h"

#include <QLabel>

#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"
#include "OrvaneUI/Buttons/OutlinedMenu.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "OrvaneUI/Style/KitColors.h"
#include "OrvaneUI/Style/PlainLabel.h"

namespace orvane::ui {

PrimitiveButtonWrapper* OutlinedButtonStyle::makeBody(QWidget* label, std::function<void()> trigger,
                                                      QWidget* parent) const {
    auto* wrapper = new PrimitiveButtonWrapper(std::move(trigger), parent);
    auto* view = new OutlinedButtonStyleView(false, colors, size, block, square, label);
    wrapper->setContent(view);
    QObject::connect(wrapper, &PrimitiveButtonWrapper::pressedChanged, view, &OutlinedButtonStyleView::setPressed);
    return wrapper;
}

PrimitiveButtonWrapper* OutlinedButtonStyle::makeBody(const QString& title, std::function<void()> trigger,
                                                      QWidget* parent) const {
    return makeBody(makePlainLabel(title), std::move(trigger), parent);
}

ButtonColor OutlinedMenuButtonStyle::defaultColors() {
    const QColor accent = accentColor();
    return {accent, withOpacity(accent, 0.5), withOpacity(accent, 0.1)};
}

OutlinedMenu* OutlinedMenuButtonStyle::makeBody(QWidget* label, QMenu* menu, QWidget* parent) const {
    return new OutlinedMenu(new OutlinedButtonStyleView(false, colors, size, block, square, label), menu, parent);
}

}  // namespace orvane::ui
