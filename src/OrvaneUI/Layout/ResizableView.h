#pragma once

// Resizing a view along one axis by dragging a thin invisible strip on one of its edges.
//
// ResizeBar: a transparent strip over one edge of a widget that shows the left-right resize
// cursor under the pointer. From the press of the left button to its release it hands the
// pointer's movement since the last move to `onDragging`, then calls `onDraggingEnd` once. The
// strip holds the pointer while pressed, so the drag goes on outside it, and nothing reaches
// the callbacks once the button is up. It takes the focus from Tab (drawing itself in the accent
// colour while it has it), and an arrow key along its axis is a drag of kKeyStep points.
//
// ResizableView: keeps the width (horizontal axis) or height (vertical axis) of its content,
// starting at `initialSize` each time it is shown, and follows the drags of an 8-point bar on
// `edge`. The size shown is clamped to the optional minimum and maximum; the size kept may run
// past them during a drag and is clamped on release. Where the minimum exceeds the maximum the
// maximum wins, both while shown and when kept; no size kept goes below 0, and none shown below
// the bar's thickness (so the bar can always be grabbed again) unless the maximum is smaller.

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

#include "OrvaneUI/Layout/Decorations.h"

namespace orvane::ui {

class ResizeBar : public QWidget {
    Q_OBJECT

public:
    // The strip lies over `target` (as its child) and follows its size.
    ResizeBar(QWidget* target, Edge edge, int thickness, std::function<void(QPointF delta)> onDragging,
              std::function<void()> onDraggingEnd = {});

    Edge edge() const noexcept { return edge_; }
    int thickness() const noexcept { return thickness_; }
    bool isResizing() const noexcept { return inResizing_; }

    static constexpr qreal kKeyStep = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void follow();

    QWidget* target_;
    Edge edge_;
    int thickness_;
    std::function<void(QPointF)> onDragging_;
    std::function<void()> onDraggingEnd_;
    bool inResizing_ = false;
    QPointF lastPosition_;
};

inline ResizeBar* resizeBar(QWidget* view, Edge edge, int width, std::function<void(QPointF delta)> onDragging,
                            std::function<void()> onDraggingEnd = {}) {
    return new ResizeBar(view, edge, width, std::move(onDragging), std::move(onDraggingEnd));
}

// `value` within `minSize` and `maxSize` (the maximum winning where they cross), never below 0.
qreal clampedResize(qreal value, std::optional<qreal> minSize, std::optional<qreal> maxSize);

// The size after the pointer moved by `delta` with the bar on `edge`: a bar on the left or top
// shrinks the view as the pointer moves right or down, one on the right or bottom grows it.
// Nothing when the edge does not lie across `axis` (a top bar on a width, a side bar on a
// height): such a drag changes nothing.
std::optional<qreal> draggedSize(Edge edge, Qt::Orientation axis, qreal size, QPointF delta,
                                 Qt::LayoutDirection direction = Qt::LeftToRight);

class ResizableView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBarThickness = 8;

    ResizableView(Qt::Orientation axis, Edge edge, qreal initialSize, std::optional<qreal> minSize,
                  std::optional<qreal> maxSize, QWidget* content, QWidget* parent = nullptr);

    // The kept size of the resized dimension; nothing until first shown.
    std::optional<qreal> keptSize() const noexcept { return size_; }
    // The size shown: the kept size clamped.
    std::optional<qreal> shownSize() const;
    ResizeBar* bar() const noexcept { return bar_; }
    QWidget* content() const noexcept { return content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void dragged(QPointF delta);
    void released();
    void apply();

    Qt::Orientation axis_;
    Edge edge_;
    qreal initialSize_;
    std::optional<qreal> minSize_;
    std::optional<qreal> maxSize_;
    QWidget* content_;
    std::optional<qreal> size_;
    ResizeBar* bar_;
};

}  // namespace orvane::ui
