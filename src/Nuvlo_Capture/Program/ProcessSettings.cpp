#include "Nuvlo_Capture/Program/ProcessSettings.h"

namespace nuvlo::capture {

// The allocator keeps the C library's defaults on purpose. The recognition engines read lines
// side by side and allocate heavily in the image library's buffers: with a heap per thread (the
// default) they do not wait on each other's locks, and with the default, rising mapping
// threshold those buffers are reused instead of being mapped, faulted in and unmapped on every
// call. Capping the heaps at two and sending every megabyte-sized block to a mapping of its own
// kept the heap smaller, but made a reading inside the program take 1.4 to 1.8 times as long
// as the recogniser alone; four heaps still cost about a tenth. Free pages are given back
// explicitly instead: when the capture queue empties, and again when its engines and buffers
// are let go after a quiet while (PostStore).
void applyProcessSettings() {}

}  // namespace nuvlo::capture
