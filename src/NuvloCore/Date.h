#pragma once

#include "NuvloRuntime/Date.h"

namespace nuvlo::core {

// The models' dates are the runtime's dates: seconds since 1970, the wire form.
using runtime::Date;

}  // namespace nuvlo::core
