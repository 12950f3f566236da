// The module loader on a real loadable module: every way a module can be refused ends in its
// reason and a message naming the module and its file, a refused library is left loaded or
// unmapped as the caller chose, and the hook before loading runs only when there is a file.

#include <gtest/gtest.h>

#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runtime/LoadModuleEntry.h"
#include "SampleModuleEntry.h"

namespace nuvlo::platform {
namespace {

using sample::kSampleInterfaceVersion;
using sample::SampleModuleEntry;
using Reason = ModuleLoadError::Reason;

bool isMapped(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8());
}

ModuleEntryPoint<SampleModuleEntry> entryPoint(const char* entryName, RefusedModule refused) {
    return {
        .module = "sample",
        .entryName = entryName,
        .interfaceVersion = kSampleInterfaceVersion,
        .isComplete = [](const SampleModuleEntry& entry) { return entry.answer != nullptr; },
        .incompleteDetail = "the entry answers nothing",
        .refused = refused,
    };
}

TEST(LoadModuleEntry, refusesEachUnfitModuleWithItsReasonAndKeepsOrUnloadsItAsAsked) {
    const auto copyOfTheSample = [](const QString& file) { ASSERT_TRUE(QFile::copy(QStringLiteral(NUVLO_SAMPLE_MODULE), file)); };
    struct Case {
        const char* name;
        std::function<void(const QString& file)> place;  // puts something (or nothing) at the module's path
        const char* entryName;
        std::optional<Reason> reason;  // none: the entry is taken
        std::string message;           // after "<path>" the message continues with this
        bool loads;                    // whether the system's loader took the file
    };
    const std::vector<Case> cases{
        {"no file", [](const QString&) {}, "sampleCompleteEntry", Reason::notFound, "no sample module at <path>", false},
        {"not a library", [](const QString& file) {
             QFile text(file);
             ASSERT_TRUE(text.open(QIODevice::WriteOnly));
             text.write("not an ELF file\n");
         }, "sampleCompleteEntry", Reason::notLoadable, "cannot load the sample module <path>: ", false},
        {"no such entry function", copyOfTheSample, "sampleMissingEntry", Reason::noEntry,
         "no entry function in the sample module <path>: sampleMissingEntry", true},
        {"an entry function that returns none", copyOfTheSample, "sampleNullEntry", Reason::noEntry,
         "no entry function in the sample module <path>: sampleNullEntry", true},
        // Its other fields are empty too: the version is what must refuse it.
        {"another interface version", copyOfTheSample, "sampleOtherVersionEntry", Reason::wrongVersion,
         "another interface version in the sample module <path>: version 8, the program needs 7", true},
        {"an incomplete entry", copyOfTheSample, "sampleIncompleteEntry", Reason::noEntry,
         "no entry function in the sample module <path>: the entry answers nothing", true},
        {"a complete entry", copyOfTheSample, "sampleCompleteEntry", std::nullopt, {}, true},
    };
    for (const Case& each : cases) {
        for (const RefusedModule refused : {RefusedModule::staysLoaded, RefusedModule::unloaded}) {
            SCOPED_TRACE(std::string(each.name) + (refused == RefusedModule::unloaded ? ", unloaded when refused" : ", kept when refused"));
            // A file of its own each time: a library of one path stays mapped once kept.
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("libsample-ünïcode.so"));
            each.place(path);
            QLibrary library(path);
            int hookRuns = 0;
            bool loadedAtHook = false;
            const auto beforeLoad = [&] {
                ++hookRuns;
                loadedAtHook = library.isLoaded();
            };
            std::string expected = each.message;
            if (const auto at = expected.find("<path>"); at != std::string::npos) expected.replace(at, 6, path.toStdString());
            try {
                const SampleModuleEntry& entry = loadModuleEntry(library, path, entryPoint(each.entryName, refused), beforeLoad);
                EXPECT_FALSE(each.reason.has_value()) << "taken";
                EXPECT_EQ(entry.answer(), 42);
                EXPECT_TRUE(library.isLoaded());
            } catch (const ModuleLoadError& error) {
                ASSERT_TRUE(each.reason.has_value()) << error.what();
                EXPECT_EQ(error.reason(), *each.reason);
                EXPECT_EQ(error.path(), path);
                if (each.reason == Reason::notLoadable) {
                    // The rest is the system loader's own words.
                    EXPECT_TRUE(std::string(error.what()).starts_with(expected)) << error.what();
                    EXPECT_GT(std::string(error.what()).size(), expected.size()) << error.what();
                } else {
                    EXPECT_EQ(error.what(), expected);
                }
                const bool kept = each.loads && refused == RefusedModule::staysLoaded;
                EXPECT_EQ(library.isLoaded(), kept);
                EXPECT_EQ(isMapped(path), kept);
            }
            EXPECT_EQ(hookRuns, each.reason == Reason::notFound ? 0 : 1);
            EXPECT_FALSE(loadedAtHook);
        }
    }
}

}  // namespace
}  // namespace nuvlo::platform
