#pragma once

// A checklist item on its own: a box that shows the item's state and cannot be changed, then
// the item's text, centred on one another. It carries what an editable row would need (the
// configuration, a focus flag, a key handler) without using them.

#include <functional>

#include "NuvloCore/Document/ChecklistBlock.h"
#include "NuvloEditor/BlockWidget.h"
#include "NuvloEditor/KeyboardEvent.h"

class QCheckBox;

namespace nuvlo::editor {

class NuvloEditorConfig;
class StyledTextView;

class CheckboxBlockView : public BlockWidget {
    Q_OBJECT

public:
    CheckboxBlockView(core::block::ChecklistBlock block, bool editable = true,
                      std::function<void(KeyboardEvent)> onKeydown = {}, QWidget* parent = nullptr);

    QCheckBox* checkbox() const noexcept { return checkbox_; }
    StyledTextView* text() const noexcept { return text_; }
    // The configuration of the view's environment.
    NuvloEditorConfig* config() const;

protected:
    int heightFor(int width) const override;
    void placeChildren(int width) override;

private:
    core::block::ChecklistBlock block_;
    bool editable_;
    std::function<void(KeyboardEvent)> onKeydown_;
    QCheckBox* checkbox_;
    StyledTextView* text_;
};

}  // namespace nuvlo::editor
