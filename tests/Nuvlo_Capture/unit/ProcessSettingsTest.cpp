#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
#include <sys/mman.h>
#include <unistd.h>

namespace {

// Whether a fresh block of `size` bytes, touched, got a mapping of its own. Read from the block's
// own header (glibc marks a chunk it mapped for itself), not from the process's count of mapped
// bytes, which any other thread's picture moves as it is made or let go.
bool getsOwnMapping(std::size_t size) {
    void* block = std::malloc(size);
    std::memset(block, 1, size);
    // Kept from the optimiser, which may otherwise drop an allocation nothing reads, and which
    // would take the header's word before the block for a read out of bounds.
    asm volatile("" : "+r"(block) : : "memory");
    constexpr std::size_t kIsMapped = 0x2;
    const bool mapped = (static_cast<const std::size_t*>(block)[-1] & kIsMapped) != 0;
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

// KiB resident of the whole pages inside the blocks (the page a free chunk's header shares with
// its neighbour stays, whoever frees); -1 when a block is no longer mapped at all.
long residentKiB(const std::vector<void*>& blocks, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    long kib = 0;
    for (void* block : blocks) {
        const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
        const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
        if (to <= from) continue;
        std::vector<unsigned char> pages((to - from) / page);
        if (mincore(reinterpret_cast<void*>(from), to - from, pages.data()) != 0) return -1;
        for (unsigned char resident : pages) kib += (resident & 1) * static_cast<long>(page / 1024);
    }
    return kib;
}

// A worker that freed its buffers while captures came leaves the free end of its heap resident
// after it ends; glibc's own trim does not reach it, the release of thread heaps does. Measured on
// the worker's own pages: the process's figure moves with whatever its other threads (Qt's pool,
// an earlier test's work still finishing) allocate meanwhile. The worker may take a heap an ended
// thread left, with free space inside, where part of its blocks then lie: the trim gives those
// back, the release the rest.
TEST(ProcessSettings, AnEndedThreadsHeapGivesBackItsFreeEnd) {
    nuvlo::capture::applyProcessSettings();
    nuvlo::capture::keepHeapEndsForCaptures(true);
    constexpr int kBlocks = 64;  // 4 MiB in blocks of 64 KiB, freed in reverse onto the heap's end
    constexpr std::size_t kBlock = 64 * 1024;
    // Held outside the worker's heap: its growing storage would sit between the blocks there.
    std::vector<void*> blocks;
    blocks.reserve(kBlocks);
    std::thread worker([&blocks] {
        for (int i = 0; i < kBlocks; ++i) {
            blocks.push_back(std::malloc(kBlock));
            std::memset(blocks.back(), 1, kBlock);
        }
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) std::free(*block);
    });
    worker.join();
    // The freed blocks' addresses are only looked at from here on, never written through.
    ASSERT_GE(residentKiB(blocks, kBlock), 3 * 1024) << "the worker's heap gave back its end while captures came";
    nuvlo::capture::keepHeapEndsForCaptures(false);
    nuvlo::capture::giveFreeHeapBack();
    nuvlo::capture::giveThreadHeapEndsBack();
    const long kept = residentKiB(blocks, kBlock);
    ASSERT_GE(kept, 0) << "the ended thread's heap was unmapped";
    // What stays is a page for each run of free blocks the heap holds: its header.
    EXPECT_LE(kept, 256) << "the ended thread's heap kept its free end";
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
