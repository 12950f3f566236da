#pragma once

// Plain coloured panels with a caption, to stand in for content in the layout tests and their
// screenshots.

#include <QLabel>
#include <QPalette>

#include "OrvaneUI/Style/KitColors.h"

namespace orvane::ui::testing {

// A panel that keeps `size` as its preferred size.
class FixedPanel : public QLabel {
public:
    FixedPanel(const QString& caption, QSize size, const QColor& tint) : size_(size) {
        setText(caption);
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        setAutoFillBackground(true);
        QPalette colors = palette();
        colors.setColor(QPalette::Window, withOpacity(tint, 0.3));
        setPalette(colors);
    }
    QSize sizeHint() const override { return size_; }
    QSize minimumSizeHint() const override { return {0, 0}; }
    void setPreferred(QSize size) {
        size_ = size;
        updateGeometry();
    }

private:
    QSize size_;
};

}  // namespace orvane::ui::testing
