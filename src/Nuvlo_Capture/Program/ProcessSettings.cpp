#include "Nuvlo_Capture/Program/ProcessSettings.h"

// Any C library header defines __GLIBC__; without one before the test below, the test is false
// and the settings are silently compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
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

}  // namespace nuvlo::capture
