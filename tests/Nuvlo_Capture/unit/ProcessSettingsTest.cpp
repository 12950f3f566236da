#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Nuvlo_Capture/Program/ProcessSettings.h"

// The sanitizer build replaces the C library's allocator, whose settings these tests read; the
// plain build runs them.
#if defined(__SANITIZE_ADDRESS__)
#define NUVLO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NUVLO_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__) && !defined(NUVLO_OWN_ALLOCATOR)
#include <malloc.h>

namespace {

// Bytes the C library holds in mappings of their own, one per large block.
std::size_t mappedBytes() { return mallinfo2().hblkhd; }

// Whether a fresh block of `size` bytes, touched, got a mapping of its own.
bool getsOwnMapping(std::size_t size) {
    const std::size_t before = mappedBytes();
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    // Kept from the optimiser, which may otherwise drop an allocation nothing reads.
    asm volatile("" : : "r"(block) : "memory");
    const bool mapped = mappedBytes() >= before + size;
    std::free(block);
    return mapped;
}

// The settings are what keeps a day of captures from staying at its largest; if they silently
// do not apply (a compile-time test gone false), the program still runs, only bigger.
TEST(ProcessSettings, ScreenSizedBlocksKeepMappingsOfTheirOwnAfterOneIsFreed) {
    nuvlo::capture::applyProcessSettings();
    constexpr std::size_t kScreen = 1920 * 1080 * 4;  // one 1080p picture, 8 MiB
    EXPECT_TRUE(getsOwnMapping(kScreen));
    // By default the C library raises its limit to the largest mapped block freed, after which
    // every later picture of that size would be carved from a heap and stay resident there.
    EXPECT_TRUE(getsOwnMapping(kScreen)) << "the mapping limit followed the freed block";
    EXPECT_TRUE(getsOwnMapping(4 * 1024 * 1024));
    // A grey 1080p picture (2 MiB), the recognition engines' usual buffer, is reused from a heap.
    EXPECT_FALSE(getsOwnMapping(2 * 1024 * 1024));
}

// Between captures a heap gives back the free space at its end as it frees; while captures come
// it keeps it for the next reading.
TEST(ProcessSettings, HeapEndsAreKeptOnlyWhileCapturesCome) {
    nuvlo::capture::applyProcessSettings();
    const auto keptAfterFreeing = [](bool capturing) {
        nuvlo::capture::keepHeapEndsForCaptures(capturing);
        // Freed in reverse, so each block joins the free end of the heap.
        std::vector<void*> blocks;
        for (int i = 0; i < 64; ++i) {
            blocks.push_back(std::malloc(64 * 1024));
            std::memset(blocks.back(), 1, 64 * 1024);
        }
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
        return mallinfo2().keepcost;  // the free space at the main heap's end
    };
    EXPECT_GE(keptAfterFreeing(true), 3u * 1024 * 1024);
    EXPECT_LT(keptAfterFreeing(false), 1024u * 1024);
    nuvlo::capture::keepHeapEndsForCaptures(false);
}

// The process's anonymous memory, as the machine counts it (kB).
long anonymousKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    std::getline(rollup, key);  // the address range the figures sum over
    long value = 0;
    while (rollup >> key >> value) {
        if (key == "Anonymous:") return value;
        rollup.ignore(256, '\n');
    }
    return -1;
}

// A worker that freed its buffers while captures came leaves the free end of its heap resident
// after it ends; glibc's own trim does not reach it, the release of thread heaps does.
TEST(ProcessSettings, AnEndedThreadsHeapGivesBackItsFreeEnd) {
    nuvlo::capture::applyProcessSettings();
    nuvlo::capture::keepHeapEndsForCaptures(true);
    constexpr int kBlocks = 64;  // 4 MiB in blocks of 64 KiB, freed in reverse onto the heap's end
    std::thread worker([] {
        std::vector<void*> blocks;
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::malloc(64 * 1024));
            std::memset(blocks.back(), 1, 64 * 1024);
        }
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
    });
    worker.join();
    nuvlo::capture::keepHeapEndsForCaptures(false);
    nuvlo::capture::giveFreeHeapBack();
    const long before = anonymousKiB();
    ASSERT_GT(before, 0);
    nuvlo::capture::giveThreadHeapEndsBack();
    EXPECT_LE(anonymousKiB(), before - 3 * 1024) << "the ended thread's heap kept its free end";
    // The next thread to take the heap allocates there as ever.
    std::thread next([] {
        void* block = std::malloc(256 * 1024);
        std::memset(block, 2, 256 * 1024);
        EXPECT_EQ(static_cast<unsigned char*>(block)[256 * 1024 - 1], 2);
        std::free(block);
    });
    next.join();
}

}  // namespace
#endif
