#pragma once

// An attachment cell for text views that draw attachments as cells rather than through a
// document layout handler: a blue box that writes each of its calls to the editor's log.

#include <QPointer>
#include <QRectF>

class QAbstractTextDocumentLayout;
class QMouseEvent;
class QPainter;
class QWidget;

namespace nuvlo::editor {

class GalleryImageAttchmentCell {
public:
    QPointer<QAbstractTextDocumentLayout> textLayoutManager;

    void drawWithFrame(QPainter& painter, const QRectF& cellFrame) const;
    QRectF drawingRectForBounds(const QRectF& bounds) const;
    void highlight(bool flag, const QRectF& cellFrame) const;
    // Whether the press ended inside the cell.
    bool trackMouse(const QMouseEvent& event, const QRectF& cellFrame, const QWidget* controlView,
                    bool untilMouseUp) const;
};

}  // namespace nuvlo::editor
