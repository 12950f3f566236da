#pragma once

#include <string_view>

namespace orvane::essentials {

// Emoji tests of one character (a grapheme cluster in UTF-8).
// Simple: its first scalar has the Unicode Emoji property and lies above U+238C (so plain
// digits, # and (c) do not count).
bool isSimpleEmoji(std::string_view character);
// Combined: two or more scalars, the first with the Emoji property (keycaps, flags, sequences).
bool isCombinedIntoEmoji(std::string_view character);
bool isEmoji(std::string_view character);

}  // namespace orvane::essentials