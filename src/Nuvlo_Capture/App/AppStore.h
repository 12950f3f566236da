#pragma once

// The application's own choices: the capture destination (a workspace and one of its two memory
// groups, remembered as IDs in the user defaults) and the settings page. The destination is
// resolved afresh on every read against what the workspace store has loaded. Main thread only.

#include <optional>
#include <string>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "NuvloRuntime/Published.h"

namespace nuvlo::platform {
class UserDefaults;
}
namespace nuvlo::store {
class NuvloStore;
}

namespace nuvlo::capture {

// The pages of the settings window.
enum class SettingsRoute { account, general, capture, about };

class AppStore : public CaptureDestination {
public:
    static constexpr const char* kLastWorkspaceIDKey = "lastWorkspaceID";
    static constexpr const char* kLastGroupIDKey = "lastGroupID";

    // The standard user defaults when none are given.
    explicit AppStore(platform::UserDefaults* defaults = nullptr);

    store::NuvloStore* nuvloStore = nullptr;
    runtime::ChangeSignal changed;
    runtime::Published<SettingsRoute> settingsRoute{changed, SettingsRoute::general};

    std::optional<std::string> lastWorkspaceID() const;
    void setLastWorkspaceID(const std::optional<std::string>& id);
    std::optional<std::string> lastGroupID() const;
    void setLastGroupID(const std::optional<std::string>& id);

    // The loaded workspace whose ID is lastWorkspaceID.
    std::optional<core::WorkspaceData> currentWorkspace() const override;
    // The team or the personal memory group (team first) of that workspace whose ID is
    // lastGroupID; only loaded memory groups count.
    std::optional<core::GroupData> currentGroup() const override;

private:
    platform::UserDefaults& defaults_;
};

}  // namespace nuvlo::capture
