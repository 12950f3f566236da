#include "OrvaneUI/Buttons/OutlinedMenu.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "OrvaneUI/Buttons/ButtonBodyView.h"
#include "OrvaneUI/Buttons/KitAccessible.h"
#include "OrvaneUI/Buttons/OutlinedButtonStyleView.h"
#include "OrvaneUI/Layout/ViewHelpers.h"

namespace orvane::ui {

OutlinedMenu::OutlinedMenu(ButtonSize size, bool block, bool square, const QColor& color, bool loading, QMenu* menu,
                           QWidget* label, QWidget* parent)
    : OutlinedMenu(static_cast<OutlinedButtonStyleView*>(outlinedButtonAppearance(label, size, block, square, color,
                                                                                   loading)),
                   menu, parent) {}

OutlinedMenu::OutlinedMenu(OutlinedButtonStyleView* body, QMenu* menu, QWidget* parent)
    : QWidget(parent), body_(body), menu_(menu) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_);
    setSizePolicy(body_->sizePolicy());
    setFocusPolicy(Qt::TabFocus);
    menu_->setParent(this, menu_->windowFlags());
    // The label's text names the control; a loading label keeps its name.
    QString name;
    if (const auto* text = body_->findChild<QLabel*>()) name = text->text();
    setAccessibleControl(this, QAccessible::ButtonMenu, name);
    repaintOnFocusChange(body_, this);
}

void OutlinedMenu::showMenu() {
    if (!isEnabled()) return;
    emit menuOpened();
    QPoint below = mapToGlobal(QPoint(0, height()));
    menu_->popup(below);
}

void OutlinedMenu::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    showMenu();
}

void OutlinedMenu::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        if (!event->isAutoRepeat()) showMenu();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

}  // namespace orvane::ui
