#include "Nuvlo_Capture/AISession/CardFrame.h"

#include "Nuvlo_Capture/AISession/CornerCover.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QRegion>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <utility>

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
    if (clipContent_) new CornerCover(content_, kCornerRadius);
}

QColor CardFrame::shadowColor(bool dark) { return dark ? QColor(0, 0, 0) : QColor(128, 128, 128, 77); }


void CardFrame::paintBackground(QPainter& painter, const QRectF& bounds, bool dark, const QColor& base) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = bounds.marginsRemoved(QMarginsF(kShadowRoom));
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
    painter.fillPath(background, base);
}

void CardFrame::paintEvent(QPaintEvent*) {
    if (!background_) return;
    QPainter painter(this);
    const bool dark = ui::appearanceOf(palette()) == ui::Appearance::dark;
    const QColor base = palette().color(QPalette::Base);
    // Painting the shadow's rings over the whole card on every frame costs more than the rest
    // of a conversation's rows together. The background is the same along each straight edge,
    // so it is drawn once into a small tile whose corners are kept and whose edges stretch.
    const QMargins corners = kTileCorners;
    const int middle = kTileMiddle;
    const qreal ratio = devicePixelRatioF();
    // Fractional scales put the tile's seams between device pixels: those screens get the direct
    // drawing, as do cards too small for the tile and translucent ones.
    if (width() < corners.left() + corners.right() + middle || height() < corners.top() + corners.bottom() + middle ||
        base.alpha() != 255 || ratio != std::floor(ratio)) {
        paintBackground(painter, QRectF(rect()), dark, base);
        return;
    }
    const QPixmap tile = backgroundTile(dark, base, ratio);
    const QSizeF tileSize = QSizeF(tile.size()) / ratio;
    const double left = corners.left(), top = corners.top(), right = corners.right(), bottom = corners.bottom();
    const double innerWidth = width() - left - right, innerHeight = height() - top - bottom;
    const double tileInnerWidth = tileSize.width() - left - right, tileInnerHeight = tileSize.height() - top - bottom;
    // Target and source columns and rows: the left/top corner, the stretched middle, the right/bottom corner.
    const std::array<std::pair<double, double>, 3> columns{{{0, left}, {left, innerWidth}, {left + innerWidth, right}}};
    const std::array<std::pair<double, double>, 3> sourceColumns{{{0, left}, {left, tileInnerWidth}, {left + tileInnerWidth, right}}};
    const std::array<std::pair<double, double>, 3> rows{{{0, top}, {top, innerHeight}, {top + innerHeight, bottom}}};
    const std::array<std::pair<double, double>, 3> sourceRows{{{0, top}, {top, tileInnerHeight}, {top + tileInnerHeight, bottom}}};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 3; ++column) {
            const QRectF target(columns[column].first, rows[row].first, columns[column].second, rows[row].second);
            if (row == 1 && column == 1) {
                painter.fillRect(target, base);  // the card's opaque middle
                continue;
            }
            const QRectF source(sourceColumns[column].first * ratio, sourceRows[row].first * ratio,
                                sourceColumns[column].second * ratio, sourceRows[row].second * ratio);
            painter.drawPixmap(target, tile, source);
        }
    }
}

QPixmap CardFrame::backgroundTile(bool dark, const QColor& base, qreal ratio) {
    const QString key = QStringLiteral("nuvlo-card-%1-%2-%3").arg(dark).arg(base.rgba()).arg(ratio);
    QPixmap tile;
    if (QPixmapCache::find(key, &tile)) return tile;
    const QSize size(kTileCorners.left() + kTileMiddle + kTileCorners.right(),
                     kTileCorners.top() + kTileMiddle + kTileCorners.bottom());
    tile = QPixmap((QSizeF(size) * ratio).toSize());
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    {
        QPainter painter(&tile);
        paintBackground(painter, QRectF(QPointF(0, 0), QSizeF(size)), dark, base);
    }
    QPixmapCache::insert(key, tile);
    return tile;
}

}  // namespace nuvlo::capture
