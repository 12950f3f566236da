#pragma once

// The base of the block views: a widget whose height follows its width. It places its own
// children (no QLayout, so a long post lays out in one pass), remembers its height for the
// last width asked, and passes a child's change of size on to its own parent.

#include <QWidget>

namespace nuvlo::editor {

class BlockWidget : public QWidget {
    Q_OBJECT

public:
    explicit BlockWidget(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const final;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    // The height the view needs at this width (never negative widths: they arrive as 0).
    virtual int heightFor(int width) const = 0;
    // Puts the children in place for the widget's current width.
    virtual void placeChildren(int width) { (void)width; }
    // Forgets the remembered height and tells the parent that the size may have changed.
    void contentChanged();

    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    mutable int cachedWidth_ = -1;
    mutable int cachedHeight_ = 0;
};

}  // namespace nuvlo::editor
