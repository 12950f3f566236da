#pragma once

// Checks and measures on UTF-8 text shared by every layer that takes bytes from outside.

#include <cstddef>
#include <string_view>

namespace orvane::essentials {

// True when the bytes are well-formed UTF-8: no stray continuation bytes, no truncated
// sequences, no overlong forms, no surrogates and nothing beyond U+10FFFF.
bool isValidUTF8(std::string_view bytes) noexcept;

// The number of UTF-16 code units the text takes (what Qt's text positions count): two for
// every character beyond U+FFFF, one for every other. The text must be valid UTF-8.
std::size_t utf16Length(std::string_view text) noexcept;

}  // namespace orvane::essentials
