#pragma once

// The process-wide settings the capture program runs with. The recognition benchmark applies the
// same ones, so what it measures is what the program does.

namespace nuvlo::capture {

// Call first thing in main, before any thread starts.
void applyProcessSettings();

}  // namespace nuvlo::capture
