#pragma once

// The menus the kit's controls open. A disabled entry is drawn dimmer than the enabled ones in
// either palette (the platform style would draw it in the enabled text colour over a light
// engraving, brighter than its neighbours in a dark palette), and a menu opens inside the
// window of the control that opened it, not past the window's edge.

class QMenu;
class QWidget;

namespace orvane::ui {

// An empty menu owned by `parent`, in the kit's colours for the application palette of now.
QMenu* makeKitMenu(QWidget* parent);
// Applies the kit's colours to `menu` again (after the application palette changed).
void dressKitMenu(QMenu* menu);

// Opens `menu` under `anchor`, starting at its leading edge, or over it when the room under it
// in the window is too small; moved sideways and, failing both, up or down to stay inside the
// window as far as the menu fits in it.
void popUpInWindow(QMenu* menu, QWidget* anchor);

}  // namespace orvane::ui
