/*
 * Loads a fixture library, lets LibraryPages give its resident pages back to the system, and
 * measures the effect through /proc/self/smaps. The set of mapped files taken before dlopen is
 * what tells the library's files from those already there. Afterwards the fixture's functions and
 * data must read the same as before.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "Platform/Runtime/LibraryPages.h"

namespace nuvlo::platform {
namespace {

// Resident kilobytes of the process's mappings of `file`.
std::size_t residentKiB(const std::string& file) {
    std::ifstream smaps("/proc/self/smaps");
    std::size_t total = 0;
    bool ours = false;
    for (std::string line; std::getline(smaps, line);) {
        // A mapping starts with a line such as "7f00-7f10 r--p ... /path", where the dash comes
        // before the first space. Lines like "Rss: 12 kB" fail this test and belong to the mapping
        // above them.
        if (line.find(" /") != std::string::npos && line.find('-') < line.find(' ')) {
            // The path ends the line, so the comparison is made on the tail.
            ours = line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0;
        } else if (ours && line.rfind("Rss:", 0) == 0) {
            // stoul skips the blanks before the number and stops at " kB".
            total += std::stoul(line.substr(4));
        }
    }
    return total;
}

TEST(LibraryPages, GivesBackTheLoadedLibrarysOwnPagesAndKeepsWhatTheProcessWrote) {
    // Has to be taken before dlopen, or the library would count as already mapped.
    const auto before = LibraryPages::mappedFiles();
    void* library = dlopen(NUVLO_LIBRARY_PAGES_FIXTURE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    const LibraryPages pages = LibraryPages::mappedSince(before);
    EXPECT_TRUE(pages.files().contains(NUVLO_LIBRARY_PAGES_FIXTURE));
    EXPECT_FALSE(pages.files().contains("/proc/self/exe"));

    const auto sumOfConstants = reinterpret_cast<std::uint64_t (*)()>(dlsym(library, "fixtureSumOfConstants"));
    const auto sumOfFunctions = reinterpret_cast<int (*)()>(dlsym(library, "fixtureSumOfFunctions"));
    auto* written = static_cast<std::uint64_t*>(dlsym(library, "fixtureWritten"));
    ASSERT_TRUE(sumOfConstants && sumOfFunctions && written);
    // Calling it also touches the constants, which brings their pages into memory before the
    // measurement.
    const std::uint64_t expected = sumOfConstants();
    // Writes 32 KiB (4096 values of 8 bytes) that exist only in memory; dropping these pages would
    // lose them.
    for (int i = 0; i < 4096; ++i) written[i] = 7u * i + 3;

    const std::size_t residentBefore = residentKiB(NUVLO_LIBRARY_PAGES_FIXTURE);
    ASSERT_GE(residentBefore, 1024u);
    const std::size_t given = pages.giveBack();
    EXPECT_GE(given, 1024u * 1024u);
    // The constants left; the relocated table and the written data stayed.
    EXPECT_LE(residentKiB(NUVLO_LIBRARY_PAGES_FIXTURE), residentBefore - 1024);

    // Everything reads as before: the constants come back from the file, the relocated pointers
    // and the written data were never dropped.
    EXPECT_EQ(sumOfConstants(), expected);
    EXPECT_EQ(sumOfFunctions(), 6);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(written[i], 7u * i + 3) << i;
    // Summing the constants again has brought at least 1 MiB back in.
    EXPECT_GE(residentKiB(NUVLO_LIBRARY_PAGES_FIXTURE), 1024u);
    dlclose(library);
}

TEST(LibraryPages, NothingLoadedNothingGiven) {
    const auto files = LibraryPages::mappedFiles();
    EXPECT_FALSE(files.empty());
    // With nothing loaded since the snapshot the difference is empty, so there is nothing to give
    // back.
    const LibraryPages none = LibraryPages::mappedSince(files);
    EXPECT_TRUE(none.files().empty());
    EXPECT_EQ(none.giveBack(), 0u);
}

}  // namespace
}  // namespace nuvlo::platform
