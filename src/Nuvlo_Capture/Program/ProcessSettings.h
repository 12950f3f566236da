#pragma once

// The process-wide settings the capture program runs with. The recognition benchmark applies the
// same ones, so what it measures is what the program does.

namespace nuvlo::capture {

// Call first thing in main, before any thread starts.
void applyProcessSettings();

// Told by the capture queue as its first capture starts (true) and as it empties (false): while
// captures come, the heaps keep the free space at their end for the next reading; between them,
// what is freed at a heap's end goes back to the system.
void keepHeapEndsForCaptures(bool capturing);

}  // namespace nuvlo::capture
