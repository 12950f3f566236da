#pragma once

// The kit's drawn controls and layouts place their parts in left-to-right terms (the box at the
// left, the sidebar at the right, the first avatar first). These turn such a place into where
// it is shown for the layout direction, as Qt's own layouts do for child widgets, so that a
// right-to-left interface mirrors every control the same way.

#include <QRect>
#include <QRectF>
#include <QTransform>
#include <Qt>

class QWidget;

namespace orvane::ui {

// `logical`, a place inside `bounds` counted from the left, mirrored across `bounds` for
// Qt::RightToLeft; unchanged for Qt::LeftToRight.
QRectF visualRect(Qt::LayoutDirection direction, const QRectF& bounds, const QRectF& logical);
QRect visualRect(Qt::LayoutDirection direction, const QRect& bounds, const QRect& logical);
// The same inside `widget`'s own rectangle and for its layout direction.
QRectF visualRect(const QWidget* widget, const QRectF& logical);
QRect visualRect(const QWidget* widget, const QRect& logical);
// For marks that point along the reading direction (a chevron to the next page): identity for
// left to right, a reflection across `widget`'s width for right to left.
QTransform visualTransform(const QWidget* widget);

}  // namespace orvane::ui
