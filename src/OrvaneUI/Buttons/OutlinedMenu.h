#pragma once

// A pull-down menu whose button looks like the kit's outlined button: the label dressed with the
// outlined appearance (size, block, square, colour, a spinner over the label while loading), no
// menu arrow and no system button chrome, at its own size unless it is a block button. A click,
// Space, Return or Down opens the menu (Qt's QMenu) under the button, also while loading.

#include <QColor>
#include <QWidget>

#include "OrvaneUI/Buttons/ButtonSize.h"

class QMenu;

namespace orvane::ui {

class OutlinedButtonStyleView;

class OutlinedMenu : public QWidget {
    Q_OBJECT

public:
    // `label` dressed by outlinedButtonAppearance(). Takes `label` and `menu`.
    OutlinedMenu(ButtonSize size, bool block, bool square, const QColor& color, bool loading, QMenu* menu,
                 QWidget* label, QWidget* parent = nullptr);
    // An already dressed button body. Takes `body` and `menu`.
    OutlinedMenu(OutlinedButtonStyleView* body, QMenu* menu, QWidget* parent = nullptr);

    QMenu* menu() const noexcept { return menu_; }
    OutlinedButtonStyleView* body() const noexcept { return body_; }
    // Opens the menu under the button (QMenu keeps it on the screen).
    void showMenu();

signals:
    void menuOpened();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    OutlinedButtonStyleView* body_;
    QMenu* menu_;
};

}  // namespace orvane::ui
