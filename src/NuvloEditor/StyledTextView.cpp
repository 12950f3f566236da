#include "NuvloEditor/StyledTextView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

#include "NuvloEditor/LinkOpening.h"

namespace nuvlo::editor {

StyledTextView::StyledTextView(StyledText text, QWidget* parent) : BlockWidget(parent), text_(std::move(text)) {
    if (!text_.links.isEmpty()) setMouseTracking(true);
}

qreal StyledTextView::layOut(int width) const {
    if (text_.text.isEmpty()) return 0;
    if (layout_ && width == layoutWidth_) return layoutHeight_;
    if (!layout_) {
        // Line breaks in the text end lines (QTextLayout breaks only at line separators).
        QString text = text_.text;
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_ = std::make_unique<QTextLayout>(text, font());
        QTextOption option;
        // Long words and addresses break anywhere rather than run past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The paragraph runs, and lines up, in the direction of its own text.
        const Qt::LayoutDirection direction = textDirection();
        option.setTextDirection(direction);
        option.setAlignment(Qt::AlignAbsolute | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
        layout_->setTextOption(option);
        layout_->setFormats(QList<QTextLayout::FormatRange>(text_.formats.begin(), text_.formats.end()));
        layout_->setCacheEnabled(true);
    }
    layout_->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout_->endLayout();
    layoutWidth_ = width;
    layoutHeight_ = y;
    return y;
}

Qt::LayoutDirection StyledTextView::textDirection() const {
    for (const QChar character : text_.text) {
        switch (character.direction()) {
        case QChar::DirL: return Qt::LeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return Qt::RightToLeft;
        default: break;
        }
    }
    return layoutDirection();
}

int StyledTextView::heightFor(int width) const { return static_cast<int>(std::ceil(layOut(width))); }

int StyledTextView::lineCount() const {
    layOut(width());
    return layout_ ? layout_->lineCount() : 0;
}

void StyledTextView::paintEvent(QPaintEvent*) {
    if (text_.text.isEmpty()) return;
    layOut(width());
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    layout_->draw(&painter, QPointF(0, 0));
}

const StyledText::Link* StyledTextView::linkAt(QPointF point) const {
    if (text_.links.isEmpty() || text_.text.isEmpty()) return nullptr;
    layOut(width());
    for (int index = 0; index < layout_->lineCount(); ++index) {
        const QTextLine line = layout_->lineAt(index);
        if (point.y() < line.y() || point.y() >= line.y() + line.height()) continue;
        const QRectF drawn = line.naturalTextRect();
        if (point.x() < drawn.left() || point.x() > drawn.right()) return nullptr;
        return text_.linkAt(line.xToCursor(point.x(), QTextLine::CursorOnCharacter));
    }
    return nullptr;
}

void StyledTextView::mouseMoveEvent(QMouseEvent* event) {
    if (linkAt(event->position())) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    BlockWidget::mouseMoveEvent(event);
}

void StyledTextView::mousePressEvent(QMouseEvent* event) {
    pressedLink_ = event->button() == Qt::LeftButton ? linkAt(event->position()) : nullptr;
    if (!pressedLink_) BlockWidget::mousePressEvent(event);
}

void StyledTextView::mouseReleaseEvent(QMouseEvent* event) {
    const StyledText::Link* link = event->button() == Qt::LeftButton ? linkAt(event->position()) : nullptr;
    if (link && link == pressedLink_) {
        openLink(link->target);
    } else {
        BlockWidget::mouseReleaseEvent(event);
    }
    pressedLink_ = nullptr;
}

void StyledTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        layout_.reset();
        layoutWidth_ = -1;
        contentChanged();
    }
    BlockWidget::changeEvent(event);
}

}  // namespace nuvlo::editor
