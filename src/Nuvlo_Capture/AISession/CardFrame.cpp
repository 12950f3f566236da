#include "Nuvlo_Capture/AISession/CardFrame.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include "NuvloUI/Qt/QtColor.h"

namespace nuvlo::capture {

namespace {
// Room left around the background for its shadow.
constexpr QMargins kShadowRoom{CardFrame::kShadowRadius, CardFrame::kShadowRadius / 2, CardFrame::kShadowRadius,
                               CardFrame::kShadowRadius + CardFrame::kShadowOffsetY};
}  // namespace

CardFrame::CardFrame(QWidget* content, QMargins padding, bool background, bool clipContent, QWidget* parent)
    : QWidget(parent), content_(content), background_(background), clipContent_(clipContent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(background ? padding + kShadowRoom : padding);
    layout->addWidget(content);
    if (clipContent_) content_->installEventFilter(this);
}

QColor CardFrame::shadowColor(bool dark) { return dark ? QColor(0, 0, 0) : QColor(128, 128, 128, 77); }

QRectF CardFrame::backgroundRect() const { return QRectF(rect()).marginsRemoved(QMarginsF(kShadowRoom)); }

bool CardFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == content_ && event->type() == QEvent::Resize) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(content_->rect()), kCornerRadius, kCornerRadius);
        content_->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }
    return QWidget::eventFilter(watched, event);
}

void CardFrame::paintEvent(QPaintEvent*) {
    if (!background_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = backgroundRect();
    const bool dark = ui::appearanceOf(palette()) == ui::Appearance::dark;
    // A blur of radius 4 approximated by rings that fade outwards.
    QColor shadow = shadowColor(dark);
    const double baseAlpha = shadow.alphaF() * (dark ? 0.5 : 1.0);
    for (int ring = kShadowRadius; ring >= 1; --ring) {
        shadow.setAlphaF(baseAlpha * (1.0 - double(ring) / (kShadowRadius + 1)) / 2);
        QPainterPath path;
        path.addRoundedRect(card.translated(0, kShadowOffsetY).adjusted(-ring / 2.0, -ring / 2.0, ring / 2.0, ring / 2.0),
                            kCornerRadius + ring / 2.0, kCornerRadius + ring / 2.0);
        painter.fillPath(path, shadow);
    }
    QPainterPath background;
    background.addRoundedRect(card, kCornerRadius, kCornerRadius);
    painter.fillPath(background, palette().color(QPalette::Base));
}

}  // namespace nuvlo::capture
