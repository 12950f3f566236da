#pragma once

// Constants several parts of the application share.

#include <cstdint>
#include <string_view>

namespace nuvlo::capture {

// Switches on the newer forms of the application (1: scene-style windows and the rest of that
// generation, 2: the generation after). On Linux there is one road, so every check that reads
// it takes the newer form.
inline constexpr std::uint8_t uiFeatureLevel = 3;

// The source tag every capture message to the AI agent carries.
inline constexpr std::string_view captureMessageSource = "mac desktop";

}  // namespace nuvlo::capture
