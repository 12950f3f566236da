#pragma once

// The rows of list and checklist items: a marker (a bullet, a number, a checkbox) on the item's
// leading side, then the item's content, top-aligned; the content takes the rest of the width.

#include <QString>

#include "NuvloEditor/BlockWidget.h"

class QCheckBox;

namespace nuvlo::editor {

class MarkerRow : public BlockWidget {
    Q_OBJECT

public:
    enum class Marker { bullet, number, checkbox };
    static constexpr int kSpacing = 8;

    // `content` becomes the row's child. For a bullet `baseFontSize` sets the marker's padding;
    // for a number `label` is the marker's text; for a checkbox `checked` is its constant state.
    MarkerRow(Marker marker, QWidget* content, qreal baseFontSize, const QString& label, bool checked,
              QWidget* parent = nullptr);

    Marker marker() const noexcept { return marker_; }
    // The number's text as drawn (label and a space); empty for other markers.
    const QString& markerText() const noexcept { return markerText_; }
    QWidget* content() const noexcept { return content_; }
    QCheckBox* checkbox() const noexcept { return checkbox_; }
    // Where the marker sits: on the item's leading side.
    QRect markerRect() const;
    // The item's direction: that of its text (its first strong character), else the row's.
    Qt::LayoutDirection direction() const;

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize markerSize() const;
    int markerTopPadding() const;
    int markerLeft(int markerWidth, int width) const;

    Marker marker_;
    QWidget* content_;
    qreal baseFontSize_;
    QString markerText_;
    QCheckBox* checkbox_ = nullptr;
};

// A box that shows a state and cannot be changed: clicks and keys pass it by.
QCheckBox* makeConstantCheckbox(bool checked, QWidget* parent);

}  // namespace nuvlo::editor
