#pragma once

// The editor's configuration: plain fields that nobody observes, a process-wide default that
// can be replaced, and an environment key through which views inside a widget find theirs.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace nuvlo::core {
class NuvloBlock;
}

namespace nuvlo::editor {

class NuvloEditorConfig {
public:
    enum class Version { v0, v1, v2 };
    using SendAction = std::function<void(const std::vector<core::NuvloBlock>&)>;

    // The declared starting values.
    NuvloEditorConfig() = default;
    // Every field from the arguments, except `selectable`, which starts true, and `onSend`,
    // which starts empty.
    NuvloEditorConfig(Version version, bool editable, bool scrollable, bool isSending, bool singleLine,
                      bool showToolbar, bool rounded, bool showRowActions, double baseFontSize,
                      std::optional<double> maxHeight);

    Version version = Version::v0;
    bool editable = true;
    bool selectable = true;
    bool scrollable = true;
    bool isSending = false;
    bool singleLine = false;
    bool showToolbar = true;
    bool rounded = true;
    bool showRowActions = true;
    double baseFontSize = 16;
    std::optional<double> maxHeight;
    SendAction onSend;

    // Made on first use: no toolbar and no rounding, the rest as declared. Main thread only.
    static std::shared_ptr<NuvloEditorConfig> shared();
    static void setShared(std::shared_ptr<NuvloEditorConfig> config);
};

// Views inside a widget read the configuration set on it or an ancestor; the shared one when
// none is set.
struct NuvloEditorConfigKey {
    using Value = NuvloEditorConfig*;
    static constexpr const char* name = "nuvloEditorConfig";
    static Value defaultValue() { return NuvloEditorConfig::shared().get(); }
};

}  // namespace nuvlo::editor
