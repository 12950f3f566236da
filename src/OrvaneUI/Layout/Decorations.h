#pragma once

// Decorations of the kit: borders on chosen edges, a window-material background, a dot badge,
// the capsule tag look, and accessibility identifiers.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace orvane::ui {

enum class Edge { top, leading, bottom, trailing };

// The strips of a border `width` thick on `edges` of `bounds`, in the order of `edges` (an edge
// listed twice gives two strips). Leading and trailing are the left and right edges of a
// left-to-right layout; `rightToLeft` swaps them. Strips of two edges overlap at their corner.
std::vector<QRectF> edgeBorderRects(const QRectF& bounds, qreal width, const std::vector<Edge>& edges,
                                    bool rightToLeft = false);

// Draws a border over `widget` on `edges`; returns the overlay (a child that follows its size
// and lets clicks through).
QWidget* border(QWidget* widget, qreal width, const std::vector<Edge>& edges, const QColor& color);
inline QWidget* border(QWidget* widget, qreal width, Edge edge, const QColor& color) {
    return border(widget, width, std::vector<Edge>{edge}, color);
}

// A window-material background. Qt draws no translucent materials, so the view fills with the
// palette's window colour; the fields are kept for the caller.
class VisualEffectBackground : public QWidget {
    Q_OBJECT

public:
    VisualEffectBackground(int material, int blendingMode, bool isEmphasized, QWidget* parent = nullptr);

    int material() const noexcept { return material_; }
    int blendingMode() const noexcept { return blendingMode_; }
    bool isEmphasized() const noexcept { return isEmphasized_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int material_;
    int blendingMode_;
    bool isEmphasized_;
};

// Puts a VisualEffectBackground behind the content of `widget`; returns it.
VisualEffectBackground* visualEffectBackground(QWidget* widget, int material, int blendingMode, bool isEmphasized);

// An 8-point accent dot whose centre sits on the top trailing corner of `widget`, shown while
// `shown`. Returns the dot (a child of the widget's parent, so it may stick out of the widget).
QWidget* dotBadge(QWidget* widget, bool shown);
inline constexpr int kDotBadgeSize = 8;

// The capsule tag look: padded 2 points top and bottom and 8 left and right, in the accent
// colour, on a capsule of the accent colour at 20 %. Takes `content`.
class CapsuleTag : public QWidget {
    Q_OBJECT

public:
    explicit CapsuleTag(QWidget* content, QWidget* parent = nullptr);
    // A plain-text tag.
    explicit CapsuleTag(const QString& text, QWidget* parent = nullptr);

    QWidget* content() const noexcept { return content_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* content_;
};

// Something that names itself for accessibility and UI automation.
class AccessibilityRepresentation {
public:
    virtual ~AccessibilityRepresentation() = default;
    virtual std::string identifierText() const = 0;
};

// Qt 6.4 has no accessibility identifier of its own: the object name serves, as automation
// tools find widgets by it.
void accessibilityIdentifier(QWidget* widget, const AccessibilityRepresentation& representation);

}  // namespace orvane::ui
