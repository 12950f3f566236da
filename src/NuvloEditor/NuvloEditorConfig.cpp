#include "NuvloEditor/NuvloEditorConfig.h"

#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::editor {

NuvloEditorConfig::NuvloEditorConfig(Version version, bool editable, bool scrollable, bool isSending, bool singleLine,
                                     bool showToolbar, bool rounded, bool showRowActions, double baseFontSize,
                                     std::optional<double> maxHeight)
    : version(version),
      editable(editable),
      scrollable(scrollable),
      isSending(isSending),
      singleLine(singleLine),
      showToolbar(showToolbar),
      rounded(rounded),
      showRowActions(showRowActions),
      baseFontSize(baseFontSize),
      maxHeight(maxHeight) {}

namespace {
std::shared_ptr<NuvloEditorConfig>& sharedSlot() {
    static std::shared_ptr<NuvloEditorConfig> slot = std::make_shared<NuvloEditorConfig>(
        NuvloEditorConfig::Version::v0, true, true, false, false, false, false, true, 16.0, std::nullopt);
    return slot;
}
}  // namespace

std::shared_ptr<NuvloEditorConfig> NuvloEditorConfig::shared() { return sharedSlot(); }

void NuvloEditorConfig::setShared(std::shared_ptr<NuvloEditorConfig> config) { sharedSlot() = std::move(config); }

}  // namespace nuvlo::editor
