#include "NuvloEditor/BlocksRenderer.h"

#include "NuvloEditor/BlockRows.h"
#include "NuvloEditor/CodeBlockView.h"
#include "NuvloEditor/ContainerBlockViews.h"
#include "NuvloEditor/DividerBlockView.h"
#include "NuvloEditor/FileBlockView.h"
#include "NuvloEditor/GalleryBlockView.h"
#include "NuvloEditor/StyledTextView.h"
#include "NuvloEditor/WebContentViewFactory.h"
#include "OrvaneUI/Style/Environment.h"

namespace nuvlo::editor {

using core::NuvloBlock;
using CheckboxStatus = NuvloBlock::CheckboxBlockValue::CheckboxStatus;

namespace {

StyledTextView* plainTextView(const QString& text, QWidget* parent) {
    StyledText styled;
    styled.text = text;
    return new StyledTextView(std::move(styled), parent);
}

// The block's own content: a nested renderer over its children when it has any, else its
// elements (none for most kinds) as styled text.
QWidget* makeContentView(const NuvloBlock& block, qreal baseFontSize, QWidget* parent) {
    if (const auto* children = block.blocks(); children && !children->empty()) {
        return new BlocksRenderer(*children, baseFontSize, parent);
    }
    const auto* elements = block.elements();
    return new StyledTextView(elements ? renderElements(*elements) : StyledText{}, parent);
}

WebContentViewFactory* webContentFactory(QWidget* parent) {
    return parent ? orvane::ui::environment<WebContentViewFactoryKey>(parent) : nullptr;
}

}  // namespace

QWidget* BlocksRenderer::makeBlockView(const NuvloBlock& block, qreal baseFontSize, const QString& listLabel,
                                       QWidget* parent) {
    const auto withFont = [&](QWidget* view) {
        if (const auto font = contentFont(block, baseFontSize)) view->setFont(makeFont(*font));
        return view;
    };
    switch (blockViewKind(block)) {
    case BlockViewKind::content: return withFont(makeContentView(block, baseFontSize, parent));
    case BlockViewKind::bulletRow:
        return new MarkerRow(MarkerRow::Marker::bullet, withFont(makeContentView(block, baseFontSize, nullptr)),
                             baseFontSize, {}, false, parent);
    case BlockViewKind::numberedRow:
        return new MarkerRow(MarkerRow::Marker::number, withFont(makeContentView(block, baseFontSize, nullptr)),
                             baseFontSize, listLabel.isEmpty() ? QStringLiteral("1.") : listLabel, false, parent);
    case BlockViewKind::checkboxRow: {
        const auto& value = block.as<NuvloBlock::ChecklistBlock>()->userDefinedValue;
        return new MarkerRow(MarkerRow::Marker::checkbox, withFont(makeContentView(block, baseFontSize, nullptr)),
                             baseFontSize, {}, value && value->status == CheckboxStatus::checked, parent);
    }
    case BlockViewKind::code: return new CodeBlockView(*block.as<NuvloBlock::CodeBlock>(), parent);
    case BlockViewKind::divider:
        return new DividerBlockView(*block.as<NuvloBlock::DividerBlock>(), true, nullptr, false, parent);
    case BlockViewKind::gallery:
        return new GalleryBlockView(*block.as<NuvloBlock::GalleryBlock>(), nullptr, {}, 4, parent);
    case BlockViewKind::embed:
        if (auto* factory = webContentFactory(parent)) return factory->makeEmbedView(*block.as<NuvloBlock::EmbedBlock>(), parent);
        return makeEmbedPlaceholder(*block.as<NuvloBlock::EmbedBlock>(), parent);
    case BlockViewKind::webBookmark:
        if (auto* factory = webContentFactory(parent)) {
            return factory->makeWebBookmarkView(*block.as<NuvloBlock::WebBookmarkBlock>(), parent);
        }
        return makeWebBookmarkPlaceholder(*block.as<NuvloBlock::WebBookmarkBlock>(), parent);
    case BlockViewKind::file: return new FileBlockView(*block.as<NuvloBlock::FileBlock>(), false, parent);
    case BlockViewKind::quote: return new QuoteBlockView(block, parent);
    case BlockViewKind::todos: return new TodosBlockView(*block.as<NuvloBlock::TaskBlock>(), 0, parent);
    case BlockViewKind::vote: return new VoteBlockView(*block.as<NuvloBlock::VoteBlock>(), parent);
    case BlockViewKind::progressText: return plainTextView(QStringLiteral("progressBlock.."), parent);
    case BlockViewKind::tableText: return plainTextView(QStringLiteral("Table block"), parent);
    }
    return plainTextView({}, parent);
}

BlocksRenderer::BlocksRenderer(std::vector<NuvloBlock> blocks, qreal baseFontSize, QWidget* parent)
    : BlockWidget(parent), blocks_(std::move(blocks)), baseFontSize_(baseFontSize) {
    const auto labels = numberedListLabels(blocks_);
    entries_.reserve(blocks_.size());
    for (std::size_t index = 0; index < blocks_.size(); ++index) {
        QWidget* view = makeBlockView(blocks_[index], baseFontSize_, labels[index], this);
        view->setProperty("blockID", QString::fromStdString(blocks_[index].id()));
        entries_.push_back(view);
    }
}

int BlocksRenderer::heightFor(int width) const {
    int height = 0;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        height += entries_[index]->heightForWidth(width) + (index > 0 ? kSpacing : 0);
    }
    return height;
}

void BlocksRenderer::placeChildren(int width) {
    int y = 0;
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        if (index > 0) y += kSpacing;
        const int height = entries_[index]->heightForWidth(width);
        entries_[index]->setGeometry(0, y, width, height);
        y += height;
    }
}

}  // namespace nuvlo::editor
