#include "NuvloEditor/CheckboxBlockView.h"

#include <QCheckBox>

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloEditor/BlockRows.h"
#include "NuvloEditor/NuvloEditorConfig.h"
#include "NuvloEditor/StyledTextView.h"
#include "OrvaneUI/Style/Environment.h"

namespace nuvlo::editor {

using CheckboxStatus = core::block::CheckboxBlockValue::CheckboxStatus;

CheckboxBlockView::CheckboxBlockView(core::block::ChecklistBlock block, bool editable,
                                     std::function<void(KeyboardEvent)> onKeydown, QWidget* parent)
    : BlockWidget(parent), block_(std::move(block)), editable_(editable), onKeydown_(std::move(onKeydown)) {
    const bool checked = block_.userDefinedValue && block_.userDefinedValue->status == CheckboxStatus::checked;
    checkbox_ = makeConstantCheckbox(checked, this);
    text_ = new StyledTextView(renderElements(block_.elements), this);
}

NuvloEditorConfig* CheckboxBlockView::config() const { return orvane::ui::environment<NuvloEditorConfigKey>(this); }

int CheckboxBlockView::heightFor(int width) const {
    const QSize box = checkbox_->sizeHint();
    return std::max(box.height(), text_->heightForWidth(std::max(0, width - box.width())));
}

void CheckboxBlockView::placeChildren(int width) {
    const QSize box = checkbox_->sizeHint();
    const int height = heightForWidth(width);
    const int textWidth = std::max(0, width - box.width());
    const int textHeight = text_->heightForWidth(textWidth);
    checkbox_->setGeometry(0, (height - box.height()) / 2, box.width(), box.height());
    text_->setGeometry(box.width(), (height - textHeight) / 2, textWidth, textHeight);
}

}  // namespace nuvlo::editor
