#pragma once

namespace orvane::ui {

// The kit's name as a type, for code that wants to speak of the kit itself.
struct OrvaneUI {};

}  // namespace orvane::ui
