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
// A ring 2 points wide just inside the edge of `shape`, drawn on the widget `painter` paints.
// Its colour stands out at least 3:1 against what it is drawn over: `fill` (what the control
// itself paints there; may be translucent) over the backdrop behind the widget. The accent
// colour when that is enough, else black or white, whichever stands out more.
void drawFocusRing(QPainter& painter, const QPainterPath& shape, const QColor& fill = QColor());
// The colour behind `widget`: that of the nearest widget up the tree that paints a background
// (or its window).
QColor backdropColor(const QWidget* widget);
// The plain text a pressable body shows as its name: the first label inside `content` with
// text, mnemonics and markup removed; empty when there is none (an icon: the owner names it).
QString shownName(const QWidget* content);

}  // namespace orvane::ui
