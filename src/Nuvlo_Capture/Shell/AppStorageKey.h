#pragma once

// The application's own settings, by key, with the value each holder falls back to. The store
// keeps keys of its own ("currentWorkspaceID", "lastWorkspacesGroupID", "lastGroupsViewID");
// they are not these.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/Shell/HotkeyValue.h"

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::capture {

enum class AppStorageKey {
    captureHotkey,
    showAIReply,
    lastWorkspaceID,
    lastGroupID,
    desktopShortcutHintShown,
    recognitionLanguages
};

std::string_view keyText(AppStorageKey key);

// Typed reads and writes of those keys on one user-defaults store. No copy is kept: every read
// sees what the last write through any holder stored.
class AppSettings {
public:
    explicit AppSettings(platform::UserDefaults& defaults) : defaults_(defaults) {}

    // The stored hotkey, or the default when absent or unreadable (the unreadable text stays in
    // place until a new hotkey is applied).
    HotkeyValue captureHotkey() const;
    void setCaptureHotkey(const HotkeyValue& hotkey);

    // True unless the user turned it off.
    bool showAIReply() const;
    void setShowAIReply(bool show);

    // Whether the onboarding has told the user once how to bind the capture in the desktop's own
    // keyboard settings (sessions without global hotkeys); false until then.
    bool desktopShortcutHintShown() const;
    void setDesktopShortcutHintShown(bool shown);

    // The languages the user pinned the text recognition to (Tesseract codes, "deu", "eng"),
    // kept joined with '+'; empty: each capture's scripts are detected. Codes other than lower
    // case letters and '_' are dropped, on reading and writing alike.
    std::vector<std::string> pinnedRecognitionLanguages() const;
    void setPinnedRecognitionLanguages(const std::vector<std::string>& codes);

    // Kept as the JSON text of the optional string: "\"id\"" for an ID, "null" for none. Text
    // that is not a JSON string reads as none.
    std::optional<std::string> lastWorkspaceID() const;
    void setLastWorkspaceID(const std::optional<std::string>& id);
    std::optional<std::string> lastGroupID() const;
    void setLastGroupID(const std::optional<std::string>& id);

    platform::UserDefaults& userDefaults() const { return defaults_; }

private:
    std::optional<std::string> optionalID(AppStorageKey key) const;
    void setOptionalID(AppStorageKey key, const std::optional<std::string>& id);

    platform::UserDefaults& defaults_;
};

}  // namespace nuvlo::capture
