#include "NuvloEditor/BlockEditor/LayoutFragment.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>

#include "NuvloEditor/BlockEditor/EditorColors.h"
#include "NuvloEditor/BlockEditor/EditorTextFormat.h"

namespace nuvlo::editor {

namespace {

using Kind = LayoutFragment::Kind;

// What each kind does; nothing keeps the paragraph's own value.
struct FragmentRow {
    Kind kind;
    std::optional<qreal> leading;  // per comment depth for galleries; only with actions for text
    std::optional<qreal> trailing;
    std::optional<qreal> top;
    std::optional<qreal> bottom;
    bool paintsBackground;
    bool showsText;
};

constexpr std::array kFragments{
    FragmentRow{Kind::nuvloText, 40, {}, {}, {}, false, true},
    FragmentRow{Kind::block, {}, {}, {}, {}, false, true},
    FragmentRow{Kind::empty, {}, {}, {}, {}, false, false},
    FragmentRow{Kind::gallery, 20, 50, 6, 6, true, true},
    FragmentRow{Kind::inlineCode, {}, {}, {}, {}, true, true},
};

const FragmentRow& rowOf(Kind kind) {
    return *std::find_if(kFragments.begin(), kFragments.end(), [kind](const FragmentRow& row) { return row.kind == kind; });
}

}  // namespace

std::optional<qreal> LayoutFragment::leadingPadding() const {
    const auto& leading = rowOf(kind_).leading;
    if (!leading) return std::nullopt;
    if (kind_ == Kind::gallery) return *leading * commentDepth_;
    return showActions_ ? *leading : 0;
}

std::optional<qreal> LayoutFragment::trailingPadding() const { return rowOf(kind_).trailing; }
std::optional<qreal> LayoutFragment::topMargin() const { return rowOf(kind_).top; }
std::optional<qreal> LayoutFragment::bottomMargin() const { return rowOf(kind_).bottom; }
bool LayoutFragment::paintsBackground() const { return rowOf(kind_).paintsBackground; }
bool LayoutFragment::showsText() const { return rowOf(kind_).showsText; }

QRectF LayoutFragment::lineFragmentBounds(const QTextBlock& block) {
    QRectF bounds;
    const QTextLayout* layout = block.layout();
    if (!layout) return bounds;
    for (int index = 0; index < layout->lineCount(); ++index) {
        const QRectF line = layout->lineAt(index).naturalTextRect();
        bounds = bounds.isNull() ? line : bounds.united(line);
    }
    return bounds;
}

QRectF LayoutFragment::backgroundRect(const QRectF& lineBounds) {
    if (lineBounds.isNull()) return {};
    return lineBounds.adjusted(-kBackgroundOutset, -kBackgroundOutset, kBackgroundOutset, kBackgroundOutset);
}

qreal LayoutFragment::cornerRadius(const QRectF& background) {
    return std::min({kMaximumCornerRadius, background.width() / 2, background.height() / 2});
}

QRectF LayoutFragment::renderingSurfaceBounds(const QRectF& baseBounds, const QRectF& lineBounds) const {
    const QRectF background = paintsBackground() ? backgroundRect(lineBounds) : QRectF();
    return background.isNull() ? baseBounds : background.united(baseBounds);
}

void LayoutFragment::applyTo(QTextBlockFormat& format) const {
    format.setProperty(kLayoutFragmentProperty, static_cast<int>(kind_));
    format.setProperty(kCommentDepthProperty, commentDepth_);
    if (const auto leading = leadingPadding()) format.setLeftMargin(*leading);
    if (const auto trailing = trailingPadding()) format.setRightMargin(*trailing);
    if (const auto top = topMargin()) format.setTopMargin(*top);
    if (const auto bottom = bottomMargin()) format.setBottomMargin(*bottom);
}

LayoutFragment LayoutFragment::of(const QTextBlock& block) {
    const QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(kLayoutFragmentProperty)) return LayoutFragment(Kind::block);
    const int kind = format.intProperty(kLayoutFragmentProperty);
    LayoutFragment fragment(kind >= 0 && kind < static_cast<int>(kFragments.size()) ? static_cast<Kind>(kind) : Kind::block);
    fragment.setCommentDepth(static_cast<unsigned>(std::max(0, format.intProperty(kCommentDepthProperty))));
    return fragment;
}

void paintFragmentBackgrounds(QPainter& painter, const QTextDocument& document, QPointF offset, const QRectF& clip) {
    auto* layout = document.documentLayout();
    // Only the paragraphs in the clip: from the one at its top to the first below it.
    QTextBlock block = document.begin();
    if (!clip.isNull()) {
        const int top = layout->hitTest(clip.topLeft() - offset, Qt::FuzzyHit);
        if (top >= 0) block = document.findBlock(top);
    }
    for (; block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block).translated(offset);
        if (!clip.isNull() && blockRect.top() > clip.bottom()) break;
        if (!LayoutFragment::of(block).paintsBackground()) continue;
        const QRectF background = LayoutFragment::backgroundRect(LayoutFragment::lineFragmentBounds(block));
        if (background.isNull()) continue;
        const qreal radius = LayoutFragment::cornerRadius(background);
        QPainterPath path;
        path.addRoundedRect(background.translated(offset + block.layout()->position()), radius, radius);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, systemIndigo());
        painter.restore();
    }
}

}  // namespace nuvlo::editor
