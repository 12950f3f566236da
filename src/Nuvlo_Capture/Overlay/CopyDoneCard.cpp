#include "Nuvlo_Capture/Overlay/CopyDoneCard.h"

#include <QPainter>
#include <QPainterPath>

#include "Nuvlo_Capture/Overlay/ResultGeometry.h"

namespace nuvlo::capture {

CopyDoneCard::CopyDoneCard()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(int(kCopyCardSide), int(kCopyCardSide));
}

void CopyDoneCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x32, 0x32, 0x32));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);

    // A check mark 30 pt high above the text, the pair centred in the card.
    const QFontMetrics metrics(font());
    const qreal textHeight = metrics.height();
    const qreal top = (height() - (30 + 20 + textHeight)) / 2;
    QPainterPath check;
    const qreal cx = width() / 2.0;
    check.moveTo(cx - 15, top + 16);
    check.lineTo(cx - 4, top + 28);
    check.lineTo(cx + 15, top + 2);
    painter.setPen(QPen(QColor(0xF2, 0xF2, 0xF2), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(check);
    painter.drawText(QRectF(0, top + 50, width(), textHeight), Qt::AlignHCenter | Qt::AlignTop, QString::fromLatin1(kText));
}

}  // namespace nuvlo::capture
