#include "NuvloEditor/BlockRows.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "NuvloEditor/StyledTextView.h"
#include "OrvaneUI/Style/KitColors.h"

namespace nuvlo::editor {

QCheckBox* makeConstantCheckbox(bool checked, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setChecked(checked);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->resize(box->sizeHint());
    return box;
}

MarkerRow::MarkerRow(Marker marker, QWidget* content, qreal baseFontSize, const QString& label, bool checked,
                     QWidget* parent)
    : BlockWidget(parent), marker_(marker), content_(content), baseFontSize_(baseFontSize) {
    content_->setParent(this);
    if (marker_ == Marker::number) markerText_ = label + QLatin1Char(' ');
    if (marker_ == Marker::checkbox) checkbox_ = makeConstantCheckbox(checked, this);
}

QSize MarkerRow::markerSize() const {
    switch (marker_) {
    case Marker::bullet: return {4, 4 + static_cast<int>(std::round(baseFontSize_))};
    case Marker::number: {
        // The marker takes the font of the row's content.
        const QFontMetricsF metrics(content_->font());
        return {static_cast<int>(std::ceil(metrics.horizontalAdvance(markerText_))),
                static_cast<int>(std::ceil(metrics.height())) + 4};
    }
    case Marker::checkbox: return checkbox_->sizeHint();
    }
    return {};
}

int MarkerRow::markerTopPadding() const {
    switch (marker_) {
    case Marker::bullet: return static_cast<int>(std::round(baseFontSize_ / 2));
    case Marker::number: return 2;
    case Marker::checkbox: return 0;
    }
    return 0;
}

Qt::LayoutDirection MarkerRow::direction() const {
    if (const auto* text = qobject_cast<const StyledTextView*>(content_)) return text->textDirection();
    return layoutDirection();
}

int MarkerRow::markerLeft(int markerWidth, int width) const {
    return direction() == Qt::RightToLeft ? width - markerWidth : 0;
}

QRect MarkerRow::markerRect() const {
    const QSize size = markerSize();
    if (marker_ == Marker::bullet) return QRect(markerLeft(4, width()), markerTopPadding(), 4, 4);
    if (marker_ == Marker::number)
        return QRect(markerLeft(size.width(), width()), markerTopPadding(), size.width(), size.height() - 4);
    return QRect(QPoint(markerLeft(size.width(), width()), 0), size);
}

int MarkerRow::heightFor(int width) const {
    const QSize marker = markerSize();
    const int contentWidth = std::max(0, width - marker.width() - kSpacing);
    return std::max(marker.height(), content_->heightForWidth(contentWidth));
}

void MarkerRow::placeChildren(int width) {
    // The marker on the item's leading side, the content beside it.
    const QSize marker = markerSize();
    const int contentWidth = std::max(0, width - marker.width() - kSpacing);
    const bool rightToLeft = direction() == Qt::RightToLeft;
    content_->setGeometry(rightToLeft ? 0 : width - contentWidth, 0, contentWidth, content_->heightForWidth(contentWidth));
    if (checkbox_) checkbox_->setGeometry(QRect(QPoint(markerLeft(marker.width(), width), 0), marker));
}

void MarkerRow::paintEvent(QPaintEvent*) {
    if (marker_ == Marker::checkbox) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (marker_ == Marker::bullet) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(orvane::ui::textColor());
        painter.drawEllipse(QRectF(markerRect()));
        return;
    }
    painter.setFont(content_->font());
    painter.setPen(palette().color(QPalette::Text));
    const QFontMetricsF metrics(content_->font());
    // The label reads in the item's direction ("1." before Arabic text reads ".1" from the right).
    painter.setLayoutDirection(direction());
    painter.drawText(QRectF(markerRect().left(), markerTopPadding(), markerRect().width() + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, markerText_);
}

}  // namespace nuvlo::editor
