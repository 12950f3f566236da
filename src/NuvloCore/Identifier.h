#pragma once

#include <string>

namespace nuvlo::core {

// The text form of a fresh random (version 4) UUID: 36 characters, upper-case hexadecimal
// digits in groups of 8, 4, 4, 4 and 12 joined by hyphens. Identifiers the client makes itself.
std::string makeUUIDString();

}  // namespace nuvlo::core