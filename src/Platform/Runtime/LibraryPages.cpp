#include "Platform/Runtime/LibraryPages.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace nuvlo::platform {

namespace {

// One mapping of /proc/self/smaps: its header line and the counts that decide whether its pages
// are the file's own.
struct Mapping {
    std::uintptr_t start = 0, end = 0;
    bool writable = false;
    std::string file;
    std::size_t residentKiB = 0;
    // A page the process wrote (the loader's relocations, before the table was made read-only)
    // is a copy of its own and counts as anonymous; locked pages cannot be dropped. (Dirty pages
    // are no sign: a file written a moment ago is dirty in the system's cache, and still the
    // file's own.)
    std::size_t anonymousKiB = 0, lockedKiB = 0;

    bool onlyTheFilesOwnPages() const { return !writable && anonymousKiB == 0 && lockedKiB == 0; }
};

std::ifstream openProc(const char* path) {
    std::ifstream in(path);
    if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), std::string("cannot read ") + path);
    return in;
}

// "start-end perms offset dev inode path"; false for a line that is not a header.
bool parseHeader(const std::string& line, Mapping& mapping) {
    // Most lines of smaps are "Name:   value kB": told apart by their first word before any
    // parsing, as a process has tens of thousands of them.
    const std::size_t firstSpace = line.find(' ');
    if (firstSpace == std::string::npos || line.find('-') > firstSpace) return false;
    std::istringstream fields(line);
    std::string range, perms, offset, device, inode;
    if (!(fields >> range >> perms >> offset >> device >> inode)) return false;
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos || perms.size() != 4) return false;
    try {
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    } catch (const std::exception&) {
        return false;
    }
    mapping.writable = perms[1] == 'w';
    std::getline(fields >> std::ws, mapping.file);
    // Only files: "[heap]", "[stack]" and anonymous maps are not, nor a file deleted since.
    if (inode == "0" || mapping.file.empty() || mapping.file.front() != '/') mapping.file.clear();
    return true;
}

std::size_t kibOf(const std::string& line, std::size_t nameLength) {
    return static_cast<std::size_t>(std::strtoull(line.c_str() + nameLength, nullptr, 10));
}

std::vector<Mapping> fileMappings() {
    std::ifstream smaps = openProc("/proc/self/smaps");
    std::vector<Mapping> mappings;
    Mapping current;
    bool inMapping = false;
    for (std::string line; std::getline(smaps, line);) {
        Mapping header;
        if (parseHeader(line, header)) {
            if (inMapping && !current.file.empty()) mappings.push_back(current);
            current = header;
            inMapping = true;
            continue;
        }
        const auto field = [&](std::string_view name, std::size_t& into) {
            if (line.compare(0, name.size(), name) == 0) into += kibOf(line, name.size());
        };
        field("Rss:", current.residentKiB);
        field("Anonymous:", current.anonymousKiB);
        field("Locked:", current.lockedKiB);
    }
    if (inMapping && !current.file.empty()) mappings.push_back(current);
    return mappings;
}

}  // namespace

std::set<std::string> LibraryPages::mappedFiles() {
    std::ifstream maps = openProc("/proc/self/maps");
    std::set<std::string> files;
    for (std::string line; std::getline(maps, line);) {
        Mapping mapping;
        if (parseHeader(line, mapping) && !mapping.file.empty()) files.insert(mapping.file);
    }
    return files;
}

LibraryPages LibraryPages::mappedSince(const std::set<std::string>& before) {
    std::set<std::string> added;
    for (auto& file : mappedFiles()) {
        if (!before.contains(file)) added.insert(file);
    }
    return LibraryPages(std::move(added));
}

std::size_t LibraryPages::giveBack() const {
    if (files_.empty()) return 0;
    std::size_t residentKiB = 0;
    for (const Mapping& mapping : fileMappings()) {
        if (!files_.contains(mapping.file) || !mapping.onlyTheFilesOwnPages() || mapping.residentKiB == 0) continue;
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot give back the pages of " + mapping.file);
        }
        residentKiB += mapping.residentKiB;
    }
    return residentKiB * 1024;
}

}  // namespace nuvlo::platform
