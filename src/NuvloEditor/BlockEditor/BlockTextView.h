#pragma once

// A text view that paints highlight rectangles over its text and reports selection changes the
// mouse made, by clicks and double-clicks (not the keyboard's), and the coordinator that makes
// one and logs its selection changes.

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <vector>

#include "NuvloEditor/BlockEditor/SelectionRange.h"

namespace nuvlo::editor {

class HiddenTextKeeper;

class BlockTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit BlockTextView(QWidget* parent = nullptr);

    bool isSelected = false;
    // In the view's coordinates, filled red over the text in this order.
    std::vector<QRectF> highlightRects;
    // Called with the new selection when a press of the mouse changed it.
    std::function<void(SelectionRange)> onSelectionRangeChanged;

    // The object told about this view's selection changes.
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<QObject> delegate_;
    std::optional<SelectionRange> selectionAtPress_;
    HiddenTextKeeper* hiddenText_ = nullptr;
};

class BlockViewCoordinator : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~BlockViewCoordinator() override;

    // Made on first use, with the coordinator as its delegate; the same view afterwards.
    BlockTextView* textView();

private:
    void selectionChanged();

    QPointer<BlockTextView> textView_;
    SelectionRange lastSelection_;
};

}  // namespace nuvlo::editor
