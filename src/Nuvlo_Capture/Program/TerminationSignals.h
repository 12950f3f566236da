#pragma once

// SIGTERM, SIGINT and SIGHUP end the program the way the menu's Quit does: the event loop stops
// and everything is torn down in order. The signal handler only writes one byte to a pipe; the
// quit itself happens on the main thread when the event loop reads it.

#include <functional>

namespace nuvlo::capture {

// Installs the handlers for the life of the process; `quit` runs on the main thread.
void quitOnTerminationSignals(std::function<void()> quit);

}  // namespace nuvlo::capture
