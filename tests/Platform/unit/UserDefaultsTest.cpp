/*
 * Checks a settings store kept as JSON in settings.json, using real files under a fresh temporary
 * folder for each fixture test. The tests act through the store's setters, then judge the result
 * from outside: by opening a second store on the folder, reading the raw bytes, listing file names
 * or comparing inodes. A log sink writing to a string shows what the store reported about files it
 * could not use or write. The last test needs no folder and checks how environment variables
 * choose the standard location.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <spdlog/sinks/ostream_sink.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "NuvloDeployment.h"
#include "NuvloRuntime/Logging.h"
#include "Platform/Runtime/UserDefaults.h"

namespace {

namespace fs = std::filesystem;
using nuvlo::platform::UserDefaults;

class UserDefaultsTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X's in place, so the pattern must be a writable string;
        // afterwards it holds the path of the folder just made.
        std::string pattern = (fs::temp_directory_path() / "nuvlo-defaults-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Named but not created, so a store starts without its folder unless a test makes it; two
        // tests rely on this to put a plain file at the path.
        directory_ = root_ / "app";
        logSink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
        nuvlo::runtime::addLogSink(logSink_);
    }
    void TearDown() override {
        // The sink holds a reference to log_, so it must leave the logger before the fixture's
        // members are destroyed.
        nuvlo::runtime::removeLogSink(logSink_);
        fs::remove_all(root_);
    }

    // Sorted because directory iteration has no set order; throws when the folder does not exist.
    std::vector<std::string> filesInDirectory() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void writeFile(const std::string& contents) const {
        fs::create_directories(directory_);
        // The temporary stream closes at the end of the statement, so the contents are in the file
        // before a store opens it.
        std::ofstream(directory_ / "settings.json") << contents;
    }
    static ::ino_t inodeNumber(const fs::path& path) {
        struct ::stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    }
    static std::string readFile(const fs::path& path) {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }

    fs::path root_;
    fs::path directory_;
    std::ostringstream log_;
    spdlog::sink_ptr logSink_;
};

TEST_F(UserDefaultsTest, ValuesSurviveANewStoreOnTheSameFolder) {
    {
        // The block ends this store before the next one opens, so what reopened returns can come
        // only from disk.
        UserDefaults defaults(directory_);
        EXPECT_FALSE(defaults.contains("showAIReply"));
        defaults.setBoolean("showAIReply", false);
        defaults.setString("lastWorkspaceID", "\"W1\"");  // a settings text form, kept as text
        defaults.setString("lastGroupsViewID", R"({"G1":"V1"})");
        defaults.setInteger("launchCount", 3);
        defaults.set("captureHotkey", boost::json::object{{"key", 19}, {"modifiers", 768}});
        defaults.setInteger("removed", 1);
        defaults.remove("removed");
    }
    UserDefaults reopened(directory_);
    // The getters return optionals, so a stored false is told apart from a missing key, which
    // would be nullopt.
    EXPECT_EQ(reopened.boolean("showAIReply"), false);
    EXPECT_EQ(reopened.string("lastWorkspaceID"), "\"W1\"");
    EXPECT_EQ(reopened.string("lastGroupsViewID"), R"({"G1":"V1"})");
    EXPECT_EQ(reopened.integer("launchCount"), 3);
    ASSERT_NE(reopened.value("captureHotkey"), nullptr);
    EXPECT_EQ(reopened.value("captureHotkey")->at("modifiers").as_int64(), 768);
    EXPECT_FALSE(reopened.contains("removed"));
    // A value of another JSON type is not that type's value.
    EXPECT_EQ(reopened.string("launchCount"), std::nullopt);
    EXPECT_EQ(reopened.boolean("lastWorkspaceID"), std::nullopt);
    EXPECT_EQ(reopened.integer("missing"), std::nullopt);
}

TEST_F(UserDefaultsTest, OnlyTheNewestCorruptCopiesAreKeptAndThoseArePrivate) {
    for (int i = 0; i < 7; ++i) {
        writeFile("{\"run\": " + std::to_string(i));  // cut short: never valid JSON
        // Starting from 0644 shows that the 0600 expected below is set by the store and not
        // inherited from the file.
        fs::permissions(directory_ / "settings.json", fs::perms(0644), fs::perm_options::replace);
        UserDefaults defaults(directory_);
    }
    const auto names = filesInDirectory();
    ASSERT_EQ(names.size(), UserDefaults::kKeptCorruptCopies);
    std::vector<std::string> kept;
    for (const auto& name : names) {
        kept.push_back(readFile(directory_ / name));
        EXPECT_EQ(fs::status(directory_ / name).permissions() & fs::perms::all, fs::perms(0600)) << name;
    }
    // Sorted by contents, so the check does not depend on how the copies' names order. Of runs 0
    // to 6, the last three remain.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"{\"run\": 4", "{\"run\": 5", "{\"run\": 6"}));
}

TEST_F(UserDefaultsTest, EveryWriteReplacesTheFileAndLeavesNoTemporaryFile) {
    UserDefaults defaults(directory_);
    for (int i = 0; i < 5; ++i) defaults.setInteger("count", i);
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"settings.json"});
    EXPECT_EQ(readFile(directory_ / "settings.json"), R"({"count":4})");
}

// A write replaces the file by a new one: the file's inode tells whether anything was written
// (the replaced file is held by a second link, so that its number is not given to the new one).
TEST_F(UserDefaultsTest, OnlyAChangeIsWrittenAndABatchIsOneWrite) {
    UserDefaults defaults(directory_);
    defaults.set(boost::json::object{{"anonymousID", "A"}, {"installationKey", "K"}, {"lastVersion", "1.0"}});
    EXPECT_EQ(readFile(directory_ / "settings.json"), R"({"anonymousID":"A","installationKey":"K","lastVersion":"1.0"})");
    struct Case {
        const char* what;
        std::function<void(UserDefaults&)> change;
        bool written;
    };
    // The cases share one store and run in order, each starting from what the previous one left.
    // lastVersion goes from 1.0 to 1.1 in the fifth, anonymousID turns from "A" to true in the
    // sixth and is gone after the seventh, which gives the final contents checked after the loop.
    const std::vector<Case> cases{
        {"the same string", [](UserDefaults& d) { d.setString("lastVersion", "1.0"); }, false},
        {"the same values in a batch", [](UserDefaults& d) { d.set(boost::json::object{{"anonymousID", "A"}, {"lastVersion", "1.0"}}); }, false},
        {"an empty batch", [](UserDefaults& d) { d.set(boost::json::object{}); }, false},
        {"removing a missing key", [](UserDefaults& d) { d.remove("missing"); }, false},
        {"a batch with one new value", [](UserDefaults& d) { d.set(boost::json::object{{"anonymousID", "A"}, {"lastVersion", "1.1"}}); }, true},
        {"another type of the same text", [](UserDefaults& d) { d.setBoolean("anonymousID", true); }, true},
        {"a removed key", [](UserDefaults& d) { d.remove("anonymousID"); }, true},
    };
    for (const Case& each : cases) {
        // The link's name must be free before create_hard_link; removing an absent name, as in the
        // first round, is no error. The link lies in root_, outside the folder whose files are
        // listed at the end.
        fs::remove(root_ / "held");
        fs::create_hard_link(directory_ / "settings.json", root_ / "held");
        const auto before = inodeNumber(directory_ / "settings.json");
        each.change(defaults);
        EXPECT_EQ(inodeNumber(directory_ / "settings.json") != before, each.written) << each.what;
    }
    // Parsed before comparing, since JSON objects are equal whatever their key order and a removal
    // may change that order.
    EXPECT_EQ(boost::json::parse(readFile(directory_ / "settings.json")), boost::json::parse(R"({"installationKey":"K","lastVersion":"1.1"})"));
    EXPECT_EQ(filesInDirectory(), std::vector<std::string>{"settings.json"});
}

// After a failed write, the store on disk is behind: the next set writes it even without a change.
TEST_F(UserDefaultsTest, AfterAFailedWriteTheSameValueIsWrittenAgain) {
    UserDefaults defaults(directory_);
    // The store is already open with no folder present. A plain file at that path makes creating
    // the folder fail, so the next set reaches memory but not disk.
    std::ofstream(directory_) << "a file where the folder should be";
    defaults.setString("lastGroupID", "\"G\"");
    fs::remove(directory_);
    defaults.setString("lastGroupID", "\"G\"");
    EXPECT_EQ(readFile(directory_ / "settings.json"), R"({"lastGroupID":"\"G\""})");
    fs::create_hard_link(directory_ / "settings.json", root_ / "held");
    const auto written = inodeNumber(directory_ / "settings.json");
    // Now disk and memory agree again, so the same value is skipped and the inode stays.
    defaults.setString("lastGroupID", "\"G\"");
    EXPECT_EQ(inodeNumber(directory_ / "settings.json"), written);
}

TEST_F(UserDefaultsTest, CorruptFileIsKeptAsideReportedAndDefaultsAreUsed) {
    // Three ways to be unusable: JSON cut short, valid JSON whose top level is not an object, and
    // an empty file.
    for (const std::string& contents : {std::string("{\"showAIReply\": tru"), std::string("[1,2]"), std::string("")}) {
        SCOPED_TRACE(contents);
        fs::remove_all(directory_);
        writeFile(contents);
        UserDefaults defaults(directory_);
        EXPECT_FALSE(defaults.contains("showAIReply"));
        const auto names = filesInDirectory();
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("settings.json.corrupt-", 0), 0u) << names[0];
        EXPECT_EQ(readFile(directory_ / names[0]), contents);
        EXPECT_NE(log_.str().find("kept them as"), std::string::npos) << log_.str();

        defaults.setBoolean("showAIReply", true);  // a fresh file beside the kept one
        EXPECT_EQ(filesInDirectory().size(), 2u);
        EXPECT_EQ(readFile(directory_ / names[0]), contents);
    }
}

TEST_F(UserDefaultsTest, SecondCorruptFileDoesNotReplaceTheFirstKeptCopy) {
    writeFile("not json");
    { UserDefaults first(directory_); }
    // Both stores open within moments of each other, so the kept copies need distinct names even
    // then.
    writeFile("still not json");
    { UserDefaults second(directory_); }
    const auto names = filesInDirectory();
    ASSERT_EQ(names.size(), 2u);
    std::vector<std::string> kept{readFile(directory_ / names[0]), readFile(directory_ / names[1])};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"not json", "still not json"}));
}

TEST_F(UserDefaultsTest, WhatCannotBeReadIsNeverReplaced) {
    fs::create_directories(directory_ / "settings.json");  // a folder where the file belongs
    UserDefaults defaults(directory_);
    EXPECT_FALSE(defaults.isWritable());
    defaults.setBoolean("showAIReply", true);
    EXPECT_EQ(defaults.boolean("showAIReply"), true);  // holds for this run
    EXPECT_TRUE(fs::is_directory(directory_ / "settings.json"));
    EXPECT_NE(log_.str().find("not a regular file"), std::string::npos);
}

TEST_F(UserDefaultsTest, FailedWriteIsLoggedAndTheValueHoldsForThisRun) {
    UserDefaults defaults(directory_);
    // Placed after the store opens, so the failure comes from the write and not from loading.
    std::ofstream(directory_) << "a file where the folder should be";
    defaults.setString("lastGroupID", "\"G\"");
    EXPECT_EQ(defaults.string("lastGroupID"), "\"G\"");
    EXPECT_NE(log_.str().find("Cannot create the settings folder"), std::string::npos) << log_.str();
}

// Sets or unsets a variable for the life of the object.
class ScopedVariable {
public:
    // A null value unsets the variable. The old value is copied because the pointer from getenv
    // can become invalid once the environment changes.
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { saved_ ? ::setenv(name_, saved_->c_str(), 1) : ::unsetenv(name_); }

private:
    // Kept as a pointer, so the name must outlive the object; the callers pass literals.
    const char* name_;
    // Holds nothing when the variable was unset before, which the destructor restores by unsetting
    // it; an empty string is a value of its own.
    std::optional<std::string> saved_;
};

TEST(UserDefaultsLocation, FollowsXDGConfigHomeElseHomeConfig) {
    const fs::path id = nuvlo::deployment::applicationID;
    ScopedVariable home("HOME", "/home/someone");
    {
        ScopedVariable config("XDG_CONFIG_HOME", "/tmp/xdg-config");
        EXPECT_EQ(UserDefaults::standardDirectory(), "/tmp/xdg-config" / id);
    }
    {
        ScopedVariable config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(UserDefaults::standardDirectory(), "/home/someone/.config" / id);
    }
    {
        // A relative path is treated as if the variable were unset, as the XDG base directory
        // rules ask.
        ScopedVariable config("XDG_CONFIG_HOME", "relative/ignored");
        EXPECT_EQ(UserDefaults::standardDirectory(), "/home/someone/.config" / id);
    }
}

}  // namespace
