#pragma once

// A divider in a text view: a 1 px grey rule across the paragraph, halfway down, and the
// attachment character that draws one across the text's width.

#include <QObject>
#include <QRectF>
#include <QTextObjectInterface>

#include <optional>

class QPainter;

namespace nuvlo::editor {

class DividerLayoutFragment {
public:
    // Width of the rule and of the drawing area; the layout frame's width when unset.
    std::optional<qreal> width;

    qreal leadingPadding() const { return width.value_or(0); }
    QRectF renderingSurfaceBounds(const QRectF& baseBounds) const;
    // The rule, drawn with the fragment's layout frame placed at `point`.
    void draw(QPainter& painter, QPointF point, const QRectF& layoutFrame) const;
};

// Lays out and draws divider characters: one line high, as wide as the text.
class DividerTextAttachment : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    using QObject::QObject;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
};

}  // namespace nuvlo::editor
