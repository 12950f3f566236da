#include "Nuvlo_Capture/Shell/AppStorageKey.h"

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>

#include "Platform/Runtime/UserDefaults.h"

namespace nuvlo::capture {

std::string_view keyText(AppStorageKey key) {
    switch (key) {
        case AppStorageKey::captureHotkey: return "captureHotkey";
        case AppStorageKey::showAIReply: return "showAIReply";
        case AppStorageKey::lastWorkspaceID: return "lastWorkspaceID";
        case AppStorageKey::lastGroupID: return "lastGroupID";
        case AppStorageKey::desktopShortcutHintShown: return "desktopShortcutHintShown";
    }
    return {};
}

HotkeyValue AppSettings::captureHotkey() const {
    return HotkeyValue::fromStoredOrDefault(defaults_.string(keyText(AppStorageKey::captureHotkey)));
}

void AppSettings::setCaptureHotkey(const HotkeyValue& hotkey) {
    defaults_.setString(keyText(AppStorageKey::captureHotkey), hotkey.rawValue());
}

bool AppSettings::showAIReply() const { return defaults_.boolean(keyText(AppStorageKey::showAIReply)).value_or(true); }

void AppSettings::setShowAIReply(bool show) { defaults_.setBoolean(keyText(AppStorageKey::showAIReply), show); }

bool AppSettings::desktopShortcutHintShown() const {
    return defaults_.boolean(keyText(AppStorageKey::desktopShortcutHintShown)).value_or(false);
}

void AppSettings::setDesktopShortcutHintShown(bool shown) {
    defaults_.setBoolean(keyText(AppStorageKey::desktopShortcutHintShown), shown);
}

std::optional<std::string> AppSettings::optionalID(AppStorageKey key) const {
    const auto text = defaults_.string(keyText(key));
    if (!text) return std::nullopt;
    boost::system::error_code error;
    const boost::json::value value = boost::json::parse(*text, error);
    if (error || !value.is_string()) return std::nullopt;
    return std::string(value.as_string());
}

void AppSettings::setOptionalID(AppStorageKey key, const std::optional<std::string>& id) {
    const boost::json::value value = id ? boost::json::value(*id) : boost::json::value(nullptr);
    defaults_.setString(keyText(key), boost::json::serialize(value));
}

std::optional<std::string> AppSettings::lastWorkspaceID() const { return optionalID(AppStorageKey::lastWorkspaceID); }
void AppSettings::setLastWorkspaceID(const std::optional<std::string>& id) { setOptionalID(AppStorageKey::lastWorkspaceID, id); }
std::optional<std::string> AppSettings::lastGroupID() const { return optionalID(AppStorageKey::lastGroupID); }
void AppSettings::setLastGroupID(const std::optional<std::string>& id) { setOptionalID(AppStorageKey::lastGroupID, id); }

}  // namespace nuvlo::capture
