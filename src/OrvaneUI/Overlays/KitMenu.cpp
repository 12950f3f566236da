#include "OrvaneUI/Overlays/KitMenu.h"

#include <QMenu>
#include <QPalette>

#include <algorithm>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui {

namespace {

// Disabled text at a third of the label colour; no engraving (the style draws it in the
// palette's light colour, a bright line under the text in a dark palette).
constexpr qreal kDisabledTextOpacity = 0.35;

}  // namespace

QMenu* makeKitMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    dressKitMenu(menu);
    return menu;
}

void dressKitMenu(QMenu* menu) {
    QPalette palette = menu->palette();
    const QColor disabledText = withOpacity(primaryLabelColor(), kDisabledTextOpacity);
    for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(QPalette::Disabled, role, disabledText);
    }
    palette.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    menu->setPalette(palette);
}

void popUpInWindow(QMenu* menu, QWidget* anchor) {
    QWidget* window = anchor->window();
    const QRect inside(window->mapToGlobal(QPoint()), window->size());
    const QRect anchorRect(anchor->mapToGlobal(QPoint()), anchor->size());
    const QSize size = menu->sizeHint();
    QRect placed(QPoint(anchor->isRightToLeft() ? anchorRect.right() + 1 - size.width() : anchorRect.left(),
                        anchorRect.bottom() + 1),
                 size);
    if (placed.bottom() > inside.bottom() && anchorRect.top() - size.height() >= inside.top()) {
        placed.moveBottom(anchorRect.top() - 1);
    }
    // Inside the window as far as it fits: its top and leading edges win when it does not.
    placed.moveLeft(std::max(inside.left(), std::min(placed.left(), inside.right() + 1 - size.width())));
    placed.moveTop(std::max(inside.top(), std::min(placed.top(), inside.bottom() + 1 - size.height())));
    menu->popup(placed.topLeft());
}

}  // namespace orvane::ui
