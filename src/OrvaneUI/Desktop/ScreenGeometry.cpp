#include "OrvaneUI/Desktop/ScreenGeometry.h"

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "OrvaneUI/Layout/ViewHelpers.h"

namespace orvane::ui {

namespace {

bool overlaps(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() && b.top() < a.bottom();
}

bool positive(const QRectF& rect) { return rect.width() > 0 && rect.height() > 0; }

}  // namespace

QPointF rectMidpoint(const QRectF& rect) { return rect.normalized().center(); }

qreal rectArea(const QRectF& rect) { return rect.width() * rect.height(); }

qreal sizeArea(const QSizeF& size) { return size.width() * size.height(); }

bool rectHasPositiveSize(const QRectF& rect) { return rect.width() > 0 && rect.height() > 0; }

qreal sizeAreaRatio(const QSizeF& a, const QSizeF& b) { return sizeArea(a) / sizeArea(b); }

qreal sizeAreaDifference(const QSizeF& a, const QSizeF& b) { return sizeArea(a) - sizeArea(b); }

std::vector<QRectF> rectPiecesOutside(const QRectF& removed, const QRectF& rect) {
    const QRectF s = removed.normalized();
    const QRectF r = rect.normalized();
    const qreal bandLeft = std::max(r.left(), s.left());
    const qreal bandWidth = std::min(r.right(), s.right()) - bandLeft;
    const qreal sideTop = std::max(r.top(), s.top());
    const qreal sideHeight = std::min(r.bottom(), s.bottom()) - sideTop;
    const qreal leftWidth = s.left() - r.left();
    const qreal rightWidth = r.right() - s.right();
    const qreal lowerHeight = s.top() - r.top();
    const qreal upperHeight = r.bottom() - s.bottom();
    const QRectF pieces[] = {
        {r.left(), r.top(), leftWidth, lowerHeight},      {bandLeft, r.top(), bandWidth, lowerHeight},
        {s.right(), r.top(), rightWidth, lowerHeight},    {r.left(), sideTop, leftWidth, sideHeight},
        {s.right(), sideTop, rightWidth, sideHeight},     {r.left(), s.bottom(), leftWidth, upperHeight},
        {bandLeft, s.bottom(), bandWidth, upperHeight},   {s.right(), s.bottom(), rightWidth, upperHeight},
    };
    std::vector<QRectF> kept;
    for (const QRectF& piece : pieces) {
        if (positive(piece)) kept.push_back(piece);
    }
    return kept;
}

std::vector<QRectF> subtractRects(const QRectF& removed, const std::vector<QRectF>& rects) {
    std::vector<QRectF> result;
    const QRectF s = removed.normalized();
    for (const QRectF& rect : rects) {
        const QRectF r = rect.normalized();
        if (overlaps(r, s)) {
            const auto pieces = rectPiecesOutside(s, r);
            result.insert(result.end(), pieces.begin(), pieces.end());
        } else if (positive(r)) {
            result.push_back(rect);
        }
    }
    return result;
}

std::optional<std::size_t> indexOfFrameContaining(const QList<QRectF>& frames, QPointF point) {
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRectF frame = frames[i].normalized();
        if (point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
            point.y() < frame.bottom()) {
            return static_cast<std::size_t>(i);
        }
    }
    return std::nullopt;
}

QScreen* screenUnderMouse() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<QRectF> frames;
    for (const QScreen* screen : screens) frames.append(QRectF(screen->geometry()));
    const auto index = indexOfFrameContaining(frames, QPointF(QCursor::pos()));
    return index ? screens[static_cast<qsizetype>(*index)] : nullptr;
}

std::optional<std::uint32_t> screenNumber(const QScreen* screen) {
    const qsizetype index = QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen));
    if (screen == nullptr || index < 0) return std::nullopt;
    return static_cast<std::uint32_t>(index);
}

QImage resizedImage(const QImage& image, const QSize& size) {
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QImage> cgImageFromData(const QByteArray& data) { return imageFromData(data); }

std::optional<QImage> cgImageFromURL(const QString& filePath) {
    const QFileInfo info(filePath);
    if (!info.isFile()) return std::nullopt;
    QImageReader reader(filePath);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::vector<QImage> cgImagesFromURLs(const QList<QString>& filePaths) {
    std::vector<QImage> images;
    for (const QString& path : filePaths) {
        if (auto image = cgImageFromURL(path)) images.push_back(std::move(*image));
    }
    return images;
}

EventModifiers eventModifiersFromFlags(std::uint64_t flags) {
    struct Bit {
        std::uint64_t mask;
        EventModifier modifier;
    };
    static constexpr Bit kBits[] = {
        {0x100000, EventModifier::command}, {0x40000, EventModifier::control},  {0x80000, EventModifier::option},
        {0x20000, EventModifier::shift},    {0x10000, EventModifier::capsLock}, {0x200000, EventModifier::numericPad},
    };
    EventModifiers result;
    for (const Bit& bit : kBits) {
        if (flags & bit.mask) result |= bit.modifier;
    }
    return result;
}

Qt::KeyboardModifiers toQtModifiers(EventModifiers modifiers) {
    Qt::KeyboardModifiers result;
    if (modifiers & EventModifier::command) result |= Qt::ControlModifier;
    if (modifiers & EventModifier::control) result |= Qt::MetaModifier;
    if (modifiers & EventModifier::option) result |= Qt::AltModifier;
    if (modifiers & EventModifier::shift) result |= Qt::ShiftModifier;
    if (modifiers & EventModifier::numericPad) result |= Qt::KeypadModifier;
    return result;
}

}  // namespace orvane::ui
