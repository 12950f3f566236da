#include "Nuvlo_Capture/AISession/CornerCover.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace nuvlo::capture {

CornerCover::CornerCover(QWidget* covered, qreal radius) : QWidget(covered), covered_(covered), radius_(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(covered->rect());
    raise();
    covered->installEventFilter(this);
}

bool CornerCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == covered_ && event->type() == QEvent::Resize) {
        setGeometry(covered_->rect());
        raise();
    }
    // Children added later (an image view built on load) stay below the cover.
    if (watched == covered_ && event->type() == QEvent::ChildAdded) raise();
    return QWidget::eventFilter(watched, event);
}

void CornerCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius_, radius_);
    // What shows around the card: the background of what holds it (the covered widget's own
    // palette, which this cover inherits, may be the image's).
    const QWidget* around = covered_->parentWidget() ? covered_->parentWidget() : covered_;
    painter.fillPath(outside.subtracted(card), around->palette().color(QPalette::Window));
}

}  // namespace nuvlo::capture
