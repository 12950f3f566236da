#pragma once

// A file block: a full-width row with a document icon that highlights while the pointer is
// over it. It shows nothing of the file and does nothing when clicked.

#include "NuvloCore/Document/FileBlock.h"
#include "NuvloEditor/BlockWidget.h"

namespace nuvlo::editor {

class FileBlockView : public BlockWidget {
    Q_OBJECT

public:
    static constexpr int kInset = 4;
    static constexpr int kIconHeight = 16;

    FileBlockView(core::block::FileBlock block, bool isHover, QWidget* parent = nullptr);
    bool isHovered() const noexcept { return hovered_; }

protected:
    int heightFor(int width) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    core::block::FileBlock block_;
    bool hovered_;
};

}  // namespace nuvlo::editor
