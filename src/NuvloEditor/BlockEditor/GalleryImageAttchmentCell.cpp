#include "NuvloEditor/BlockEditor/GalleryImageAttchmentCell.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include "NuvloRuntime/Logging.h"

namespace nuvlo::editor {

namespace {

std::string describe(const QRectF& rect) {
    return QStringLiteral("(%1, %2, %3, %4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()).toStdString();
}

auto& log() { return *runtime::logger("NuvloEditor"); }

}  // namespace

void GalleryImageAttchmentCell::drawWithFrame(QPainter& painter, const QRectF& cellFrame) const {
    log().debug("drawing GalleryImageAttchmentCell");
    painter.fillRect(cellFrame, Qt::blue);
}

QRectF GalleryImageAttchmentCell::drawingRectForBounds(const QRectF& bounds) const {
    log().debug("drawingRect forBounds {}", describe(bounds));
    return bounds;
}

void GalleryImageAttchmentCell::highlight(bool, const QRectF& cellFrame) const {
    log().debug("highlight with frame {}", describe(cellFrame));
}

bool GalleryImageAttchmentCell::trackMouse(const QMouseEvent& event, const QRectF& cellFrame, const QWidget* controlView,
                                           bool untilMouseUp) const {
    const QPointF at = event.position();
    log().debug("trackMouse(with mouse event at ({}, {}), in {}, of {}, untilMouseUp {})", at.x(), at.y(),
                describe(cellFrame), controlView ? controlView->objectName().toStdString() : std::string("nil"),
                untilMouseUp ? "true" : "false");
    return cellFrame.contains(at);
}

}  // namespace nuvlo::editor
