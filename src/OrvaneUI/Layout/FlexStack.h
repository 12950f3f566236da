#pragma once

// A flow of widgets: from the leading edge (the left, or the right in a right-to-left interface)
// at their preferred sizes, wrapping onto a new row when the running width passes the width
// offered; rows stack from the top with a fixed gap. The split
// into rows is made while measuring (heightForWidth) and kept for the placement that follows.
//
// A widget wider than the row gets a row of its own and keeps its preferred width: the
// container clips what lies past its right edge. Without a width (a plain sizeHint) every
// widget goes into one row.

#include <QLayout>
#include <QList>
#include <QSizeF>

#include <optional>
#include <vector>

namespace orvane::ui {

struct FlexStackMeasure {
    // Each row lists indices into the measured sizes, in their order. There is always at least
    // one row; it may be empty.
    std::vector<std::vector<int>> rows;
    // The width given, or infinity without one; the height of the rows and the gaps between them.
    QSizeF size;
};

// The rows of `sizes` (preferred sizes) for `width`: a widget opens a new row when the running
// width of its row (widths and gaps so far plus its own) would pass the width; the first widget
// of a row always stays, so a widget wider than the width stands alone on its row. A row never
// runs past the width otherwise. A hidden widget (an empty size) takes no room and no gap and
// stays in the row of the widget before it, so it never makes a row of its own. Without widgets
// there is one empty row.
FlexStackMeasure measureFlexRows(std::optional<qreal> width, const std::vector<QSizeF>& sizes,
                                 qreal horizontalSpacing, qreal verticalSpacing);

// Where each widget goes: rows from `origin` down, each widget at its preferred size with its
// top-left corner on the row's top, `horizontalSpacing` apart; a row is as high as its highest
// widget. Indexed like `sizes`.
std::vector<QRectF> placeFlexRows(QPointF origin, const std::vector<std::vector<int>>& rows,
                                  const std::vector<QSizeF>& sizes, qreal horizontalSpacing, qreal verticalSpacing);

class FlexStack : public QLayout {
public:
    FlexStack(qreal verticalSpacing, qreal horizontalSpacing, QWidget* parent = nullptr);
    ~FlexStack() override;

    qreal verticalSpacing() const noexcept { return verticalSpacing_; }
    qreal horizontalSpacing() const noexcept { return horizontalSpacing_; }
    void setVerticalSpacing(qreal spacing);
    void setHorizontalSpacing(qreal spacing);

    // The rows of the last measurement.
    const std::vector<std::vector<int>>& rows() const noexcept { return measured_.rows; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    std::vector<QSizeF> preferredSizes() const;
    const FlexStackMeasure& measure(std::optional<int> width) const;

    qreal verticalSpacing_;
    qreal horizontalSpacing_;
    QList<QLayoutItem*> items_;
    // The last measurement and the content width it was made for.
    mutable FlexStackMeasure measured_{{{}}, {0, 0}};
    mutable std::optional<std::optional<int>> measuredFor_;
};

}  // namespace orvane::ui
