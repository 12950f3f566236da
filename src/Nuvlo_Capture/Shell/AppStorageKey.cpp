#include "Nuvlo_Capture/Shell/AppStorageKey.h"

#include <algorithm>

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
        case AppStorageKey::recognitionLanguages: return "recognitionLanguages";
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

namespace {

// A language code names a data file of the recognition: letters and '_' only, so that no stored
// text can point it elsewhere.
std::vector<std::string> languageCodes(std::string_view joined) {
    std::vector<std::string> codes;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('+', start), joined.size());
        const std::string code(joined.substr(start, end - start));
        const bool valid = !code.empty() && code.size() <= 16 &&
                           std::all_of(code.begin(), code.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; });
        if (valid && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        start = end + 1;
    }
    return codes;
}

}  // namespace

std::vector<std::string> AppSettings::pinnedRecognitionLanguages() const {
    return languageCodes(defaults_.string(keyText(AppStorageKey::recognitionLanguages)).value_or(""));
}

void AppSettings::setPinnedRecognitionLanguages(const std::vector<std::string>& codes) {
    std::string joined;
    for (const auto& code : codes) joined += (joined.empty() ? "" : "+") + code;
    const std::vector<std::string> valid = languageCodes(joined);
    joined.clear();
    for (const auto& code : valid) joined += (joined.empty() ? "" : "+") + code;
    if (joined.empty()) {
        defaults_.remove(keyText(AppStorageKey::recognitionLanguages));
    } else {
        defaults_.setString(keyText(AppStorageKey::recognitionLanguages), joined);
    }
}

std::optional<std::string> AppSettings::lastWorkspaceID() const { return optionalID(AppStorageKey::lastWorkspaceID); }
void AppSettings::setLastWorkspaceID(const std::optional<std::string>& id) { setOptionalID(AppStorageKey::lastWorkspaceID, id); }
std::optional<std::string> AppSettings::lastGroupID() const { return optionalID(AppStorageKey::lastGroupID); }
void AppSettings::setLastGroupID(const std::optional<std::string>& id) { setOptionalID(AppStorageKey::lastGroupID, id); }

}  // namespace nuvlo::capture
