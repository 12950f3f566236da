#pragma once

// Draws a StyledText as one wrapping paragraph in the widget's font. Links in it open through
// openLink() when clicked; nothing else reacts to the mouse.

#include <QTextLayout>

#include <memory>

#include "NuvloEditor/BlockWidget.h"
#include "NuvloEditor/StyledText.h"

namespace nuvlo::editor {

class StyledTextView : public BlockWidget {
    Q_OBJECT

public:
    explicit StyledTextView(StyledText text, QWidget* parent = nullptr);

    const StyledText& styledText() const noexcept { return text_; }
    // The text without its formats (what a reader sees).
    const QString& plainText() const noexcept { return text_.text; }
    // The link at a point of the widget, or nullptr.
    const StyledText::Link* linkAt(QPointF point) const;
    // The paragraph's direction: that of its first strong character; the widget's when it has
    // none (digits, punctuation, no text).
    Qt::LayoutDirection textDirection() const;
    // The number of lines at the current width.
    int lineCount() const;

protected:
    int heightFor(int width) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the text out at `width` unless it already is; returns its height.
    qreal layOut(int width) const;

    StyledText text_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layoutWidth_ = -1;
    mutable qreal layoutHeight_ = 0;
    const StyledText::Link* pressedLink_ = nullptr;
};

}  // namespace nuvlo::editor
