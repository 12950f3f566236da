#pragma once

// The files that loading a library mapped into the process, and giving back their resident pages.
//
// A library that cannot be unloaded (the C library keeps one that defines GNU-unique symbols for
// the rest of the process, and with it what it pulled in) keeps every page it ever ran resident,
// megabytes of code used only while it works. The pages that are the file's own (code and
// constants, never written) can leave the process's memory at any time: the next use reads them
// again from the system's file cache, as at the first use. Pages the process wrote (relocated
// tables, data) are never touched.

#include <cstddef>
#include <set>
#include <string>

namespace nuvlo::platform {

class LibraryPages {
public:
    // The files mapped into the process now. Throws std::system_error where the process's maps
    // cannot be read.
    static std::set<std::string> mappedFiles();
    // The files mapped now that `before` (mappedFiles() earlier) does not hold: what a library
    // load between the two brought in.
    static LibraryPages mappedSince(const std::set<std::string>& before);

    LibraryPages() = default;
    explicit LibraryPages(std::set<std::string> files) : files_(std::move(files)) {}

    const std::set<std::string>& files() const noexcept { return files_; }

    // Drops from the process's memory the resident pages of these files' mappings that cannot be
    // written and hold no page of the process's making, and returns how many bytes were resident
    // there. The files' libraries must stay loaded while this runs (the caller's libraries are
    // never unloaded): a mapping is looked up, then dropped. Throws std::system_error where the
    // process's maps cannot be read or a mapping refuses.
    std::size_t giveBack() const;

private:
    std::set<std::string> files_;
};

}  // namespace nuvlo::platform
