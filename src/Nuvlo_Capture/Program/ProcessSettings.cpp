#include "Nuvlo_Capture/Program/ProcessSettings.h"

// Any C library header defines __GLIBC__; without one before the test below, the test is false
// and the settings are silently compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <latch>
#include <system_error>
#include <thread>
#include <vector>
#endif

namespace nuvlo::capture {

namespace {

// A heap gives back the free space at its end beyond this as it frees.
constexpr int kIdleTrimThreshold = 512 * 1024;
// While captures come: more than a reading frees at once, so nothing is given back mid-burst.
constexpr int kCapturingTrimThreshold = 64 * 1024 * 1024;
// What a heap grows by beyond a request, and keeps at its end when it gives the rest back:
// glibc's own 128 KiB while captures come; nothing between them.
constexpr int kCapturingTopPad = 128 * 1024;
constexpr int kIdleTopPad = 0;

#if defined(__GLIBC__)
// glibc trims a thread heap's end only as a block of 64 KiB or more (with what it joins) is
// freed into that heap.
constexpr std::size_t kTrimmingBlock = 64 * 1024;

// The heaps glibc has made for threads (the main heap not counted): malloc_info lists each.
int threadHeapCount() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream) return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    int heaps = 0;
    for (const char* at = text; at && (at = std::strstr(at, "<heap nr=")); ++at) ++heaps;
    std::free(text);
    return std::max(0, heaps - 1);
}

int threadCount() {
    std::error_code error;
    int threads = 0;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error)) ++threads;
    return threads;
}
#endif

}  // namespace

// The recognition engines read lines side by side and allocate heavily in the image library's
// buffers: with a heap per thread (the default) they do not wait on each other's locks, so the
// number of heaps is left alone. Capping the heaps at two and sending every megabyte-sized block
// to a mapping of its own made a reading 1.4 to 1.8 times as long.
//
// What is set are the two sizes that decide what a heap keeps once a capture is over. By default
// both rise with the largest block ever freed: after one screen-sized picture (8 MiB at
// 1920x1080) every worker thread's heap keeps up to 16 MiB of free space at its end, resident,
// and the idle release cannot give it back (malloc_trim returns the free space inside every heap
// but trims the end of the main heap only). Fixed sizes stop that: blocks of 4 MiB and up (a
// screen-sized picture) get mappings of their own, returned as soon as they are freed, while the
// engines' smaller buffers (a grey 1080p picture is 2 MiB) are reused from the heaps; and, from
// the moment the capture queue empties, a heap gives back the free space at its end beyond half
// a megabyte as it frees, so what the engines, the PNG writer and the copies of a capture leave
// goes back as they are let go.
//
// A worker thread's heap gives back its free end only as something in it is freed (malloc_trim
// returns the free pages inside every heap, but trims the end of the main heap alone), and it
// keeps the top pad there: 128 KiB resident in each of the thirty-odd heaps a day of captures
// leaves (engines, PNG writers, the pools' and Qt's threads). Between captures the pad is none.
//
// The trim threshold is that low only between captures: giving back at every free while the
// engines read, and faulting the pages in again, made a capture's CPU time about 1.6 times as
// long (2.3 s against 1.45 s, Enter to notification 0.92 s against 0.66-0.74 s, measured with the
// capture road benchmark).
void applyProcessSettings() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, kIdleTrimThreshold);
#endif
}

void keepHeapEndsForCaptures(bool capturing) {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, capturing ? kCapturingTrimThreshold : kIdleTrimThreshold);
    mallopt(M_TOP_PAD, capturing ? kCapturingTopPad : kIdleTopPad);
#else
    (void)capturing;
#endif
}

void giveFreeHeapBack() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

// A heap whose thread has ended waits on glibc's free list and is taken by the next thread that
// allocates, one heap a thread; nothing is freed into it meanwhile, so what was free at its end
// when its thread last freed stays resident (up to the trim threshold, or all of it when that was
// while captures came): 3 MiB over the thirty-odd heaps a day of captures leaves. As many threads
// as there are such heaps each take one, allocate and free a block there, which trims its end
// to the last page, and end together. Threads still running keep their heaps as they are; when
// fewer heaps are free than counted (a thread that never allocated holds none), the threads over
// make heaps of a few pages, free again for the next threads.
void giveThreadHeapEndsBack() {
#if defined(__GLIBC__)
    const int spare = threadHeapCount() - (threadCount() - 1);
    if (spare <= 0) return;
    mallopt(M_TRIM_THRESHOLD, 0);
    std::latch taken(spare);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(spare));
    for (int i = 0; i < spare; ++i) {
        threads.emplace_back([&taken] {
            void* block = std::malloc(kTrimmingBlock);
            // Kept from the optimiser, which may drop an allocation nothing reads.
            asm volatile("" : : "r"(block) : "memory");
            std::free(block);
            // Held until every thread has its own heap, so that no two take the same.
            taken.arrive_and_wait();
        });
    }
    for (std::thread& thread : threads) thread.join();
    mallopt(M_TRIM_THRESHOLD, kIdleTrimThreshold);
#endif
}

}  // namespace nuvlo::capture
