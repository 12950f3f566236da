#pragma once

// A divider: a thin rule with 4 px around it and 8 px above and below, which takes a focus
// highlight when clicked (and takes keyboard focus away from text views of its window).

#include "NuvloCore/Document/DividerBlock.h"
#include "NuvloEditor/BlockWidget.h"

namespace nuvlo::runtime {
template <class T>
class Published;
}

namespace nuvlo::editor {

class DividerBlockView : public BlockWidget {
    Q_OBJECT

public:
    // `focused`, when given, receives the divider's focus and must outlive the view.
    DividerBlockView(core::block::DividerBlock block, bool editable, runtime::Published<bool>* focused,
                     bool localFocused, QWidget* parent = nullptr);

    bool isFocused() const noexcept { return localFocused_; }
    void setFocused(bool focused);
    // What a click does.
    void focus() { setFocused(true); }

protected:
    int heightFor(int width) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    core::block::DividerBlock block_;
    bool editable_;
    runtime::Published<bool>* focused_;
    bool localFocused_;
};

}  // namespace nuvlo::editor
