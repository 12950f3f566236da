#include "Nuvlo_Capture/Program/ProcessSettings.h"

// Any C library header defines __GLIBC__; without one before the test below, the test is false
// and the settings are silently compiled out.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nuvlo::capture {

// The recognition engines read lines side by side and allocate heavily in the image library's
// buffers: with a heap per thread (the default) they do not wait on each other's locks, so the
// number of heaps is left alone. Capping the heaps at two and sending every megabyte-sized block
// to a mapping of its own made a reading 1.4 to 1.8 times as long.
//
// What is set are the two sizes that decide what a heap keeps once a capture is over. By default
// both rise with the largest block ever freed: after one screen-sized picture (8 MiB at
// 1920x1080) every worker thread's heap keeps up to 16 MiB of free space at its end, resident,
// and the idle release cannot give it back (malloc_trim trims the end of the main heap only).
// Fixed sizes stop that: blocks of a screen's size and up get mappings of their own, returned as
// soon as they are freed, while the engines' smaller buffers (a grey 1080p picture is 2 MiB) are
// still reused from the heaps; and a heap gives back free space at its end beyond half a
// megabyte as it frees. Measured with the recognition benchmark, the engines' CPU time stays
// the same (within 2%), and a minute after the last capture the engines' heaps hold next to
// nothing instead of 8 to 16 MiB each.
void applyProcessSettings() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024);
#endif
}

}  // namespace nuvlo::capture
