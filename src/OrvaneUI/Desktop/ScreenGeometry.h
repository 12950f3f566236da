#pragma once

// Geometry of rectangles and sizes, the screen under the pointer, image scaling and loading,
// and the modifier keys of a stored shortcut. The geometry reads every rectangle through its
// normalised edges (a negative width or height behaves like its normalised form); "lower" and
// "upper" below only name the sides of smaller and larger y, so the same results hold in
// Qt's y-down coordinates.

#include <QFlags>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QScreen;

namespace orvane::ui {

QPointF rectMidpoint(const QRectF& rect);
qreal rectArea(const QRectF& rect);
qreal sizeArea(const QSizeF& size);
// Width and height both above 0 (false for a NaN in either).
bool rectHasPositiveSize(const QRectF& rect);
// Area of `a` divided by area of `b`; a zero area in `b` gives an infinity or NaN.
qreal sizeAreaRatio(const QSizeF& a, const QSizeF& b);
qreal sizeAreaDifference(const QSizeF& a, const QSizeF& b);

// The pieces of `rect` outside `removed` when the two overlap, in this order: lower-left corner,
// lower band, lower-right corner, left band, right band, upper-left corner, upper band,
// upper-right corner; only pieces of positive width and height. They never overlap and
// together cover exactly the part of `rect` outside `removed`.
std::vector<QRectF> rectPiecesOutside(const QRectF& removed, const QRectF& rect);
// What is left of each rectangle of `rects` once `removed` is taken out, in order; a rectangle
// that does not overlap `removed` stays as it is, and rectangles without area are dropped.
std::vector<QRectF> subtractRects(const QRectF& removed, const std::vector<QRectF>& rects);

// The index of the first screen frame holding `point`: x from the left edge included to the
// right edge excluded, y likewise from the top edge, so a point on the border of two screens
// side by side belongs to the one that starts there.
std::optional<std::size_t> indexOfFrameContaining(const QList<QRectF>& frames, QPointF point);
// The screen under the pointer, or null when the pointer is on none.
QScreen* screenUnderMouse();
// The screen's number: its place among the application's screens, which the screen-capture
// service uses to name a monitor. Nothing for a screen that is no longer connected.
std::optional<std::uint32_t> screenNumber(const QScreen* screen);

// The image scaled to exactly `size` (no aspect correction; callers compute the size).
QImage resizedImage(const QImage& image, const QSize& size);
// The first image in the bytes or the file; nothing when they hold no readable image. Only
// regular files are read.
std::optional<QImage> cgImageFromData(const QByteArray& data);
std::optional<QImage> cgImageFromURL(const QString& filePath);
// The readable images among the files, in order.
std::vector<QImage> cgImagesFromURLs(const QList<QString>& filePaths);

enum class EventModifier {
    command = 1 << 0,
    control = 1 << 1,
    option = 1 << 2,
    shift = 1 << 3,
    capsLock = 1 << 4,
    numericPad = 1 << 5,
};
Q_DECLARE_FLAGS(EventModifiers, EventModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(EventModifiers)

// The stored shortcut's modifier bits (command 0x100000, control 0x40000, option 0x80000, shift
// 0x20000, caps lock 0x10000, numeric pad 0x200000) as a modifier set; other bits are ignored.
EventModifiers eventModifiersFromFlags(std::uint64_t flags);
// The modifiers as Qt names them, with Qt's convention for the command key: command is
// Qt::ControlModifier and control Qt::MetaModifier. Caps lock has no Qt modifier.
Qt::KeyboardModifiers toQtModifiers(EventModifiers modifiers);

}  // namespace orvane::ui
