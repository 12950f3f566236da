#pragma once

// How far colours stand apart, for what must stay visible whatever the palette: focus rings.

#include <QColor>

namespace orvane::ui {

// The contrast ratio of two opaque colours as WCAG defines it: 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// `top` (which may be translucent) painted over the opaque `bottom`.
QColor composited(const QColor& top, const QColor& bottom);
// The colour of a focus ring over `backdrop`: `accent` when it stands out at least 3:1 against
// it, else black or white, whichever stands out more.
QColor focusRingColor(const QColor& accent, const QColor& backdrop);

}  // namespace orvane::ui
