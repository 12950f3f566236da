#pragma once

// The frame of a message card: the content inside chosen margins, on a rounded background in
// the window colour with a soft shadow (black in a dark palette, grey at 30 % otherwise). With
// `clipContent` the content itself is cut to the rounded shape, so images reach the edges.

#include <QColor>
#include <QMargins>
#include <QWidget>

class QPainter;
class QPixmap;

namespace nuvlo::capture {

class CardFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCornerRadius = 8;
    static constexpr int kShadowRadius = 4;
    static constexpr int kShadowOffsetY = 1;

    // `padding`: between the background's edge and the content. `background` off: only the
    // margins (no background, no shadow).
    CardFrame(QWidget* content, QMargins padding, bool background, bool clipContent, QWidget* parent = nullptr);

    QWidget* content() const noexcept { return content_; }
    bool hasBackground() const noexcept { return background_; }
    static QColor shadowColor(bool dark);
    // The shadow and the rounded background filling `bounds`, drawn directly (what the frame's
    // tiled drawing must look like).
    static void paintBackground(QPainter& painter, const QRectF& bounds, bool dark, const QColor& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Beyond these, the background is the same along each edge: the corners' curve (its radius
    // and the shadow's spread) and the shadow's room.
    static constexpr QMargins kTileCorners{kShadowRadius + kCornerRadius + kShadowRadius,
                                           kShadowRadius / 2 + kCornerRadius + kShadowRadius,
                                           kShadowRadius + kCornerRadius + kShadowRadius,
                                           kShadowRadius + kShadowOffsetY + kCornerRadius + kShadowRadius};
    static constexpr int kTileMiddle = 2;

    static QPixmap backgroundTile(bool dark, const QColor& base, qreal ratio);

    QWidget* content_;
    bool background_;
    bool clipContent_;
};

}  // namespace nuvlo::capture
