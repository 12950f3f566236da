#pragma once

// The process-wide settings the capture program runs with. The recognition benchmark applies the
// same ones, so what it measures is what the program does.

namespace nuvlo::capture {

// Call first thing in main, before any thread starts.
void applyProcessSettings();

// Told by the capture queue as its first capture starts (true) and as it empties (false): while
// captures come, the heaps keep the free space at their end for the next reading; between them,
// what is freed at a heap's end goes back to the system, to the last page.
void keepHeapEndsForCaptures(bool capturing);

// Gives the free pages inside every heap back to the system. glibc keeps what is freed (megabytes
// of pixels, encodings and engine state, spread over the arenas of the worker threads) for reuse,
// and trims by itself only the free end of a heap: a program that captured once would otherwise
// stay at its largest for the rest of the day. Called when something large has just been let go.
void giveFreeHeapBack();

// Trims the free end of the heaps of threads that have ended, which glibc trims only as something
// is freed into them. Between captures only (it leaves the idle trim threshold set); a few
// milliseconds, as it starts a short thread for each such heap.
void giveThreadHeapEndsBack();

}  // namespace nuvlo::capture
