#pragma once

#include "NuvloRuntime/Clock.h"

namespace nuvlo::platform {

// The real clock, on Qt timers of the calling thread's event loop.
runtime::Clock& systemClock();

}  // namespace nuvlo::platform
