/*
 * Draws a one-line label cut to its present width while text() keeps the whole string. elides()
 * decides whether shortening applies, and both shownText() and minimumSizeHint() start from that
 * decision. paintEvent() leaves the drawing to QLabel unless the shown text differs from the
 * whole.
 */
#include "OrvaneUI/Style/PlainLabel.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace orvane::ui {

PlainLabel::PlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // QLabel's default format detects markup by itself, so plain text is fixed before the text
    // goes in.
    setTextFormat(Qt::PlainText);
    setText(text);
}

bool PlainLabel::elides() const { return !wordWrap() && !text().contains(QLatin1Char('\n')); }

int PlainLabel::textWidth() const { return contentsRect().width() - 2 * margin(); }

QString PlainLabel::shownText() const {
    if (!elides()) return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, textWidth()));
}

QSize PlainLabel::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    if (!elides()) return whole;
    const QMargins margins = contentsMargins();
    const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…"));
    const int width = ellipsis + 2 * margin() + margins.left() + margins.right();
    // A text narrower than the ellipsis keeps its own width: 6 for the whole against 12 gives 6.
    return {std::min(whole.width(), width), whole.height()};
}

void PlainLabel::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shown, foregroundRole());
}

PlainLabel* makePlainLabel(const QString& text, QWidget* parent) { return new PlainLabel(text, parent); }

}  // namespace orvane::ui
