#pragma once

// A process's memory read from outside, the way the kernel accounts it: anonymous memory (pages
// of the process's own making, not backed by any file: what the machine must keep in RAM or swap
// for it, whatever else runs), swapped out, resident (RSS), private (USS: pages no other process
// maps) and proportional (PSS) sizes, in total from /proc/<pid>/smaps_rollup and by kind of
// mapping from /proc/<pid>/smaps. Resident pages of files (code, constants) are counted in RSS,
// USS and PSS but can leave at any time and come back from the file: anonymous plus swapped is
// the figure the machine pays. Plain C++ on purpose: the start benchmark's own process must not
// map the libraries it compares.

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>

namespace nuvlo::bench {

struct MemoryFigures {
    long anonymousKiB = 0;  // resident anonymous pages (heap, thread arenas, stacks, written copies of library data)
    long swapKiB = 0;       // anonymous pages out in swap
    long rssKiB = 0;
    long ussKiB = 0;
    long pssKiB = 0;
    long sharedMemoryKiB = 0;  // resident shared memory the process maps (SysV segments, memfd); totals only
    // What the machine keeps for the process whether or not the pages are resident now.
    long ownKiB() const { return anonymousKiB + swapKiB; }
    MemoryFigures& operator+=(const MemoryFigures& other) {
        anonymousKiB += other.anonymousKiB;
        swapKiB += other.swapKiB;
        rssKiB += other.rssKiB;
        ussKiB += other.ussKiB;
        pssKiB += other.pssKiB;
        sharedMemoryKiB += other.sharedMemoryKiB;
        return *this;
    }
};

namespace detail {

// Adds one "Field:  123 kB" line of smaps to `figures`; false when it is not a size line.
inline bool addSizeLine(const std::string& line, MemoryFigures& figures) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || line.find(" kB", colon) == std::string::npos) return false;
    const std::string field = line.substr(0, colon);
    const long kib = std::stol(line.substr(colon + 1));
    if (field == "Anonymous") figures.anonymousKiB += kib;
    if (field == "Swap") figures.swapKiB += kib;
    if (field == "Rss") figures.rssKiB += kib;
    if (field == "Pss") figures.pssKiB += kib;
    if (field == "Private_Clean" || field == "Private_Dirty") figures.ussKiB += kib;
    return true;
}

// What a mapping holds, by the path smaps names it with.
inline std::string mappingKind(const std::string& path) {
    if (path.empty()) return "anonymous";
    if (path == "[heap]") return "heap";
    if (path == "[stack]" || path.rfind("[stack:", 0) == 0) return "stacks";
    if (path.rfind("/SYSV", 0) == 0) return "SysV shared memory";
    if (path.rfind("/memfd:", 0) == 0) return "memfd";
    if (path.find(".so") != std::string::npos) return "libraries";
    if (path.front() == '[') return "kernel";
    return "other files";
}

}  // namespace detail

// The totals; nothing once the process is gone.
inline std::optional<MemoryFigures> readProcessMemory(pid_t pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!rollup) return std::nullopt;
    MemoryFigures figures;
    std::string line;
    bool any = false;
    while (std::getline(rollup, line)) any = detail::addSizeLine(line, figures) || any;
    if (!any) return std::nullopt;
    // Shared memory is neither anonymous nor a file's: /proc/<pid>/status counts it apart.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("RssShmem:", 0) == 0) figures.sharedMemoryKiB = std::stol(line.substr(9));
    }
    return figures;
}

// The same figures by kind of mapping (heap, anonymous, SysV shared memory, libraries...).
inline std::map<std::string, MemoryFigures> readMemoryByKind(pid_t pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, MemoryFigures> kinds;
    std::string line;
    MemoryFigures* current = nullptr;
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        // A mapping's header starts with its address range ("7f..-7f.. rw-p ...").
        const auto dash = line.find('-');
        const bool header = dash != std::string::npos && line.find(' ') > dash && line.find(':') > line.find(' ');
        if (header) {
            // The path is the sixth field and may hold spaces.
            std::size_t at = 0;
            for (int field = 0; field < 5 && at != std::string::npos; ++field) {
                at = line.find(' ', at);
                if (at != std::string::npos) at = line.find_first_not_of(' ', at);
            }
            current = &kinds[detail::mappingKind(at == std::string::npos ? std::string() : line.substr(at))];
            continue;
        }
        if (current) detail::addSizeLine(line, *current);
    }
    return kinds;
}

inline double mebibytesOf(long kib) { return static_cast<double>(kib) / 1024.0; }

}  // namespace nuvlo::bench
