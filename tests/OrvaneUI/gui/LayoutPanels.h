#pragma once

// A plain coloured panel with a caption, to stand in for content in the layout tests and their
// screenshots. Its colours come from the palette at each paint, so it follows light and dark.

#include <QLabel>
#include <QPainter>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui::testing {

class FixedPanel : public QLabel {
public:
    // `tint` is one of the kit's colour functions (accentColor, systemGray, ...).
    FixedPanel(const QString& caption, QSize size, QColor (*tint)()) : size_(size), tint_(tint) {
        setText(caption);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
    }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    void setPreferred(QSize size) {
        size_ = size;
        updateGeometry();
    }
    void setFillOpacity(qreal opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.fillRect(rect(), withOpacity(tint_(), opacity_));
        }
        QLabel::paintEvent(event);
    }

private:
    QSize size_;
    QColor (*tint_)();
    qreal opacity_ = 0.3;
};

}  // namespace orvane::ui::testing
