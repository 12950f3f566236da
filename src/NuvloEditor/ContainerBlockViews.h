#pragma once

// Views of blocks that hold blocks; their children are drawn by nested renderers at base size
// 16, whatever the size around them.
// - QuoteBlockView: the children in a tinted rounded box with an accent bar on its left edge.
// - TodosBlockView: a header (the first two children), a progress bar with the share of done
//   items, and the items (the children of the third child when it is a "nest" block).
// - VoteBlockView: the same header, then each option in an outlined row.

#include <QString>

#include <vector>

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloEditor/BlockWidget.h"

namespace nuvlo::editor {

class BlocksRenderer;

inline constexpr qreal kContainerBaseFontSize = 16;

class QuoteBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kPadding = 8;
    explicit QuoteBlockView(const core::NuvloBlock& block, QWidget* parent = nullptr);
    BlocksRenderer* content() const noexcept { return content_; }

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;

private:
    BlocksRenderer* content_;
};

// The parts of a todos or vote block: its header (up to two children) and, when its third
// child is a "nest" block, that child's children as the items.
struct ContainerParts {
    std::vector<core::NuvloBlock> header;
    std::optional<std::vector<core::NuvloBlock>> items;
};
ContainerParts containerParts(const std::vector<core::NuvloBlock>& children);

// Done items over all task items: the checkbox items of the item list that are checked, over
// every checkbox item of it; 0 without any.
qreal todosProgress(const std::vector<core::NuvloBlock>& children);
// The percentage shown beside the bar: the share times 100, truncated.
QString progressText(qreal progress);

class TodosBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kItemSpacing = 4;
    static constexpr int kBarHeight = 6;
    TodosBlockView(core::NuvloBlock::TaskBlock block, qreal progress, QWidget* parent = nullptr);

    qreal progress() const noexcept { return progress_; }
    // Recomputes the share of done items from the block.
    void updateProgress();
    bool showsError() const noexcept { return error_ != nullptr; }
    BlocksRenderer* header() const noexcept { return header_; }
    const std::vector<BlocksRenderer*>& items() const noexcept { return items_; }

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int progressRowHeight() const;

    core::NuvloBlock::TaskBlock block_;
    qreal progress_;
    QWidget* error_ = nullptr;
    BlocksRenderer* header_ = nullptr;
    std::vector<BlocksRenderer*> items_;
};

class VoteBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kSpacing = 8;
    static constexpr int kOptionPadding = 8;
    explicit VoteBlockView(core::NuvloBlock::VoteBlock block, QWidget* parent = nullptr);

    BlocksRenderer* header() const noexcept { return header_; }
    const std::vector<BlocksRenderer*>& options() const noexcept { return options_; }

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;

private:
    core::NuvloBlock::VoteBlock block_;
    BlocksRenderer* header_;
    std::vector<BlocksRenderer*> options_;
};

}  // namespace nuvlo::editor
