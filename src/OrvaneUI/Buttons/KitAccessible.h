#pragma once

// What assistive technology and keyboard users need from the kit's drawn controls: a role and a
// name for the accessibility tree (with the checked state of checkable ones), and a focus ring
// drawn by the control's body while its pressable wrapper has the keyboard focus.

#include <QAccessible>
#include <QColor>
#include <QPainterPath>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace orvane::ui {

// Gives `widget` an accessible role and name; a widget with a check state reports it as
// checkable (partially checked for Qt::PartiallyChecked). Its press action sends Space to it, so
// `widget` must act on Space as the kit's pressable controls do.
void setAccessibleControl(QWidget* widget, QAccessible::Role role, const QString& name);
// Gives `widget` an accessible role and name only, for what is not pressed (a resize strip, a
// busy indicator, a group of fields).
void setAccessibleRole(QWidget* widget, QAccessible::Role role, const QString& name);
// Records a new check state and tells assistive technology about the change.
void setAccessibleCheckState(QWidget* widget, std::optional<Qt::CheckState> state);

// Repaints `body` whenever `focusHolder` gains or loses the keyboard focus.
void repaintOnFocusChange(QWidget* body, QWidget* focusHolder);
// True while `focusHolder` has the focus and got it from the keyboard (Tab, Backtab or a
// shortcut). Focus that comes back when its window is active again or a menu closes keeps the
// ring it had.
bool showsFocusRing(const QWidget* focusHolder);
// A ring 2 points wide in the accent colour at half opacity, just inside the edge of `shape`.
void drawFocusRing(QPainter& painter, const QPainterPath& shape);

}  // namespace orvane::ui
