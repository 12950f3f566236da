/*
 * Lays widgets out in rows that wrap like words in a text. measureFlexRows() decides which item
 * stands in which row, and placeFlexRows() turns those rows into rectangles. The layout feeds both
 * with its items' size hints: heightForWidth() reports the height the rows need, and setGeometry()
 * places the items. One measurement is cached until invalidate() drops it.
 */
#include "OrvaneUI/Layout/FlexStack.h"

#include <QWidget>

#include <algorithm>
#include <limits>

namespace orvane::ui {

namespace {

constexpr qreal kUnlimited = std::numeric_limits<qreal>::infinity();

qreal rowHeight(const std::vector<int>& row, const std::vector<QSizeF>& sizes) {
    qreal height = 0;
    for (const int index : row) height = std::max(height, sizes[static_cast<std::size_t>(index)].height());
    return height;
}

}  // namespace

FlexStackMeasure measureFlexRows(std::optional<qreal> width, const std::vector<QSizeF>& sizes,
                                 qreal horizontalSpacing, qreal verticalSpacing) {
    const qreal limit = width.value_or(kUnlimited);
    // Starting with one empty row keeps rows.back() valid and makes an empty list measure 0 high.
    FlexStackMeasure measured{{{}}, {}};
    auto& rows = measured.rows;
    // The running width: the widths and gaps of the current row so far, with the gap after it.
    qreal x = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const qreal w = sizes[i].width();
        // `x` already holds the gap before the item. With a limit of 100, gaps of 10 and three
        // items 40 wide, the second ends at 90 and stays; the third would end at 140 and starts a
        // new row. An item wider than the limit is still put into an empty row, as a new one would
        // give it no more room.
        if (!rows.back().empty() && x + w > limit) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().push_back(static_cast<int>(i));
        // A hidden item (measured empty) takes no room, nor a gap.
        if (!sizes[i].isEmpty()) x += w + horizontalSpacing;
    }
    qreal total = 0;
    for (const auto& row : rows) total += rowHeight(row, sizes) + verticalSpacing;
    total -= verticalSpacing;
    // Without a width this is infinite, which is why sizeHint() adds up the widths itself.
    measured.size = QSizeF(limit, total);
    return measured;
}

std::vector<QRectF> placeFlexRows(QPointF origin, const std::vector<std::vector<int>>& rows,
                                  const std::vector<QSizeF>& sizes, qreal horizontalSpacing, qreal verticalSpacing) {
    std::vector<QRectF> placed(sizes.size());
    qreal y = origin.y();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        qreal x = origin.x();
        for (const int index : rows[r]) {
            // Rows come from an earlier measurement: an index it knew but `sizes` lacks is skipped.
            if (index < 0 || static_cast<std::size_t>(index) >= sizes.size()) continue;
            const QSizeF& size = sizes[static_cast<std::size_t>(index)];
            // Stored by item index, so each rectangle lines up with its entry in `sizes`.
            placed[static_cast<std::size_t>(index)] = QRectF(QPointF(x, y), size);
            if (!size.isEmpty()) x += size.width() + horizontalSpacing;
        }
        if (r + 1 < rows.size()) y += rowHeight(rows[r], sizes) + verticalSpacing;
    }
    return placed;
}

FlexStack::FlexStack(qreal verticalSpacing, qreal horizontalSpacing, QWidget* parent)
    : QLayout(parent), verticalSpacing_(verticalSpacing), horizontalSpacing_(horizontalSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlexStack::~FlexStack() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlexStack::setVerticalSpacing(qreal spacing) {
    verticalSpacing_ = spacing;
    invalidate();
}

void FlexStack::setHorizontalSpacing(qreal spacing) {
    horizontalSpacing_ = spacing;
    invalidate();
}

void FlexStack::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

QLayoutItem* FlexStack::itemAt(int index) const { return items_.value(index); }

// The caller owns the returned item. The null for an index past the end is what stops the
// destructor's loop.
QLayoutItem* FlexStack::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

int FlexStack::count() const { return static_cast<int>(items_.size()); }

// Adding or taking an item and setting a spacing all come through here; a measurement kept beyond
// that would describe the old rows.
void FlexStack::invalidate() {
    measuredFor_.reset();
    QLayout::invalidate();
}

std::vector<QSizeF> FlexStack::preferredSizes() const {
    std::vector<QSizeF> sizes;
    sizes.reserve(static_cast<std::size_t>(items_.size()));
    // Hidden items get an entry too, so that an index means the same in items_, the sizes and the
    // rows.
    for (const QLayoutItem* item : items_) sizes.emplace_back(item->isEmpty() ? QSize(0, 0) : item->sizeHint());
    return sizes;
}

const FlexStackMeasure& FlexStack::measure(std::optional<int> width) const {
    // Only the last width is kept, and the returned reference points at that one result: a call
    // with another width overwrites it.
    if (measuredFor_ != width) {
        measured_ = measureFlexRows(width ? std::optional<qreal>(*width) : std::nullopt, preferredSizes(),
                                    horizontalSpacing_, verticalSpacing_);
        measuredFor_ = width;
    }
    return measured_;
}

// Without a width every widget stands in one row: that row's natural width.
QSize FlexStack::sizeHint() const {
    const std::vector<QSizeF> sizes = preferredSizes();
    const FlexStackMeasure& row = measure(std::nullopt);
    qreal width = 0;
    int shown = 0;
    for (const QSizeF& size : sizes) {
        if (size.isEmpty()) continue;
        width += size.width();
        ++shown;
    }
    // Gaps count only between shown items: three of 40 with gaps of 10 give 120 + 20 = 140.
    if (shown > 0) width += horizontalSpacing_ * static_cast<qreal>(shown - 1);
    const QMargins margins = contentsMargins();
    return QSize(qCeil(width), qCeil(row.size.height())) + QSize(margins.left() + margins.right(),
                                                                  margins.top() + margins.bottom());
}

QSize FlexStack::minimumSize() const {
    const QMargins margins = contentsMargins();
    // The margins alone, so the items' widths do not keep the parent from being narrowed; they
    // wrap into more rows instead.
    return {margins.left() + margins.right(), margins.top() + margins.bottom()};
}

int FlexStack::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = std::max(0, width - margins.left() - margins.right());
    return qCeil(measure(inner).size.height()) + margins.top() + margins.bottom();
}

void FlexStack::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // This is the inner width heightForWidth() works out for the same outer width, so rows it has
    // just measured are used again.
    const FlexStackMeasure& measured = measure(inner.width());
    const std::vector<QSizeF> sizes = preferredSizes();
    const std::vector<QRectF> placed =
        placeFlexRows(inner.topLeft(), measured.rows, sizes, horizontalSpacing_, verticalSpacing_);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        items_[i]->setGeometry(placed[static_cast<std::size_t>(i)].toRect());
    }
}

}  // namespace orvane::ui
