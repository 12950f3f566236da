#pragma once

#include <string_view>

namespace nuvlo::core::coding {

// The correctly rounded double of a JSON number's text, given the value Boost's parser made of
// it: Boost's fast conversion can be one unit in the last place off, so a double written in
// shortest form would not always read back equal. Numbers Boost converts exactly keep its value
// without a second conversion; out of range ones too (an infinity or a zero).
double exactDouble(double parsed, std::string_view text) noexcept;

}  // namespace nuvlo::core::coding
