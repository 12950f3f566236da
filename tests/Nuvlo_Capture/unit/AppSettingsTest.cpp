/*
 * Checks AppSettings, a typed view over a UserDefaults store: its defaults, the text it writes
 * under each key, and how it reads text it cannot understand. Each test opens a store in a
 * temporary directory and looks at it both through AppSettings and directly.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <filesystem>
#include <fstream>

#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Platform/Runtime/UserDefaults.h"

namespace {

using nuvlo::capture::AppSettings;
using nuvlo::platform::UserDefaults;

// The process ID and the object's address keep directories apart. Declare it before the store, so
// that the store is destroyed before the directory is removed.
struct TempDirectory {
    std::filesystem::path path = std::filesystem::temp_directory_path() / ("app-settings-" + std::to_string(::getpid()) + "-" +
                                                                              std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    ~TempDirectory() { std::filesystem::remove_all(path); }
};

TEST(AppSettings, AFirstRunReadsTheDefaults) {
    TempDirectory directory;
    UserDefaults defaults(directory.path);
    const AppSettings settings(defaults);
    EXPECT_EQ(settings.lastWorkspaceID(), std::nullopt);
    EXPECT_EQ(settings.lastGroupID(), std::nullopt);
    EXPECT_TRUE(settings.showAIReply());
    EXPECT_FALSE(settings.desktopShortcutHintShown());
    EXPECT_EQ(settings.captureHotkey().rawValue(), "1179648__a");
}

TEST(AppSettings, IDsAreKeptAsJSONTextAndOddTextReadsAsNone) {
    TempDirectory directory;
    UserDefaults defaults(directory.path);
    AppSettings settings(defaults);
    settings.setLastWorkspaceID("w-1\"/x");
    EXPECT_EQ(settings.lastWorkspaceID(), "w-1\"/x");
    // The inner quote is escaped and the slash is not. Clearing an ID writes the text null instead
    // of removing the key.
    EXPECT_EQ(defaults.string("lastWorkspaceID"), R"("w-1\"/x")");
    settings.setLastGroupID(std::nullopt);
    EXPECT_EQ(defaults.string("lastGroupID"), "null");

    // w-2 lacks quotes and 42 is not a string, so both read as none; a quoted empty string is
    // still an ID.
    const std::pair<const char*, std::optional<std::string>> stored[] = {
        {"null", std::nullopt}, {"w-2", std::nullopt}, {"42", std::nullopt}, {"\"w-3\"", "w-3"}, {"\"\"", ""}, {"", std::nullopt},
    };
    for (const auto& [text, expected] : stored) {
        defaults.setString("lastGroupID", text);
        EXPECT_EQ(settings.lastGroupID(), expected) << text;
    }
    // A non-string JSON value under the key reads as none too.
    defaults.setBoolean("lastWorkspaceID", true);
    EXPECT_EQ(settings.lastWorkspaceID(), std::nullopt);
}

TEST(AppSettings, HoldersShareOneStoreAndUnreadableHotkeysStayInPlace) {
    TempDirectory directory;
    UserDefaults defaults(directory.path);
    AppSettings first(defaults);
    const AppSettings second(defaults);
    defaults.setString("captureHotkey", "1179648__");
    // No key follows the underscores, so the default is returned, but the stored text is not
    // overwritten.
    EXPECT_EQ(second.captureHotkey().rawValue(), "1179648__a");
    EXPECT_EQ(defaults.string("captureHotkey"), "1179648__");

    first.setCaptureHotkey({nuvlo::capture::HotkeyValue::kControl | nuvlo::capture::HotkeyValue::kOption, "k"});
    first.setShowAIReply(false);
    // The text is the combined modifier bits, two underscores and the key. The second holder sees
    // the change because it reads from the shared store.
    EXPECT_EQ(second.captureHotkey().rawValue(), "786432__k");
    EXPECT_FALSE(second.showAIReply());

    // Written through to the file at once.
    UserDefaults reread(directory.path);
    EXPECT_EQ(AppSettings(reread).captureHotkey().rawValue(), "786432__k");
    EXPECT_EQ(reread.boolean("showAIReply"), false);
}

}  // namespace
