#pragma once

// How a paragraph of the editor is laid out and painted: paddings and margins around it, and
// whether a rounded background is painted behind its lines. A paragraph's fragment lives on its
// block format (margins plus the fragment's kind), so paragraphs made from it by typing keep
// it; the text views paint the backgrounds behind the text.

#include <QList>
#include <QRectF>
#include <QTextEdit>

#include <optional>

class QPainter;
class QTextBlock;
class QTextBlockFormat;
class QTextDocument;

namespace nuvlo::editor {

class LayoutFragment {
public:
    enum class Kind {
        nuvloText,   // room for the block actions on the leading side
        block,       // the text system's own
        empty,       // keeps its place, shows nothing
        gallery,     // indented by comment depth, painted behind
        inlineCode,  // painted behind
    };

    static constexpr qreal kBackgroundOutset = 3;
    static constexpr qreal kMaximumCornerRadius = 20;

    explicit LayoutFragment(Kind kind = Kind::block) : kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    bool showActions() const noexcept { return showActions_; }
    void setShowActions(bool show) noexcept { showActions_ = show; }
    unsigned commentDepth() const noexcept { return commentDepth_; }
    void setCommentDepth(unsigned depth) noexcept { commentDepth_ = depth; }

    // Each is nothing where the fragment keeps the paragraph's own value.
    std::optional<qreal> leadingPadding() const;
    std::optional<qreal> trailingPadding() const;
    std::optional<qreal> topMargin() const;
    std::optional<qreal> bottomMargin() const;
    bool paintsBackground() const;
    bool showsText() const;

    // The paragraph's lines united, in the paragraph's own coordinates; null without lines.
    static QRectF lineFragmentBounds(const QTextBlock& block);
    // The background behind lines of `lineBounds`: grown by 3 on every side, corners rounded by
    // the smallest of 20 and half its width and height. A null rectangle has no background.
    static QRectF backgroundRect(const QRectF& lineBounds);
    static qreal cornerRadius(const QRectF& background);
    // Where the fragment paints: its background united with the paragraph's own bounds.
    QRectF renderingSurfaceBounds(const QRectF& baseBounds, const QRectF& lineBounds) const;

    // Gives a paragraph this fragment: its paddings and margins, and the kind for the painters.
    void applyTo(QTextBlockFormat& format) const;
    static LayoutFragment of(const QTextBlock& block);

private:
    Kind kind_;
    bool showActions_ = true;
    unsigned commentDepth_ = 0;
};

// Paints the backgrounds of the document's painted fragments that meet `clip`, the document
// drawn with its origin at `offset`.
void paintFragmentBackgrounds(QPainter& painter, const QTextDocument& document, QPointF offset, const QRectF& clip);

}  // namespace nuvlo::editor
