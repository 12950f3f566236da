#pragma once

// The read-only view of a post's content: one view per block, top to bottom, 4 px apart, each
// as wide as the column. Text, headings and list items are styled text in sizes that are
// multiples of the base size; the other kinds have views of their own, and container blocks
// show their children through nested renderers.

#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockDispatch.h"
#include "NuvloEditor/BlockWidget.h"

namespace nuvlo::editor {

class BlocksRenderer : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 4;

    BlocksRenderer(std::vector<core::NuvloBlock> blocks, qreal baseFontSize, QWidget* parent = nullptr);

    const std::vector<core::NuvloBlock>& blocks() const noexcept { return blocks_; }
    qreal baseFontSize() const noexcept { return baseFontSize_; }
    // The view of each block, in block order (each carries its block's id as the property "blockID").
    const std::vector<QWidget*>& entries() const noexcept { return entries_; }

    // The view of one block (its content inside a row, a renderer for children, or a block
    // view), parented to `parent`. `listLabel` is the marker of a numbered item.
    static QWidget* makeBlockView(const core::NuvloBlock& block, qreal baseFontSize, const QString& listLabel,
                                  QWidget* parent);

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;

private:
    std::vector<core::NuvloBlock> blocks_;
    qreal baseFontSize_;
    std::vector<QWidget*> entries_;
};

}  // namespace nuvlo::editor
