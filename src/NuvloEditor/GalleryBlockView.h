#pragma once

// A gallery block: its images laid out by GalleryLayout in a rounded, lightly tinted box, with
// an ellipsis button in the top right corner while the pointer is over it. With a focus flag
// that reads true and a key handler, it reports Escape (as enter), Up and Down to its owner.

#include <functional>
#include <vector>

#include "NuvloCore/Document/GalleryBlock.h"
#include "NuvloEditor/BlockWidget.h"
#include "NuvloEditor/GalleryLayout.h"
#include "NuvloEditor/KeyboardEvent.h"

class QToolButton;

namespace nuvlo::runtime {
template <class T>
class Published;
}

namespace nuvlo::editor {

class ImageElementView;

class GalleryBlockView : public BlockWidget {
    Q_OBJECT

public:
    // The height a single image without a known size is given until it has loaded.
    static constexpr int kPlaceholderHeight = 200;

    // `focused` (when given) must outlive the view; the renderer passes none, which reads false.
    GalleryBlockView(core::block::GalleryBlock block, runtime::Published<bool>* focused,
                     std::function<void(KeyboardEvent)> onKeydown, qreal radius, QWidget* parent = nullptr);

    const std::vector<ImageElementView*>& images() const noexcept { return images_; }
    bool isHovered() const noexcept { return hovered_; }
    QToolButton* moreButton() const noexcept { return more_; }
    bool isFocusedBlock() const;

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    GalleryLayout layoutFor(int width) const;
    void setHovered(bool hovered);

    core::block::GalleryBlock block_;
    runtime::Published<bool>* focused_;
    std::function<void(KeyboardEvent)> onKeydown_;
    qreal radius_;
    std::vector<ImageElementView*> images_;
    QToolButton* more_ = nullptr;
    bool hovered_ = false;
};

}  // namespace nuvlo::editor
