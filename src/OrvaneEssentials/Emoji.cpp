/*
 * Classifies one UTF-8 character as emoji from its first scalar and its scalar count, which
 * scalarsOf gathers in one pass for both tests.
 */
#include "OrvaneEssentials/Emoji.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace orvane::essentials {

namespace {

struct Scalars {
    UChar32 first = -1;
    int count = 0;
};

Scalars scalarsOf(std::string_view text) {
    Scalars scalars;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 scalar;
        // Advances offset itself and yields a negative scalar for ill-formed bytes, which
        // hasEmojiProperty rejects.
        U8_NEXT(bytes, offset, length, scalar);
        if (scalars.count == 0) scalars.first = scalar;
        ++scalars.count;
    }
    return scalars;
}

bool hasEmojiProperty(UChar32 scalar) { return scalar >= 0 && u_hasBinaryProperty(scalar, UCHAR_EMOJI); }

}  // namespace

bool isSimpleEmoji(std::string_view character) {
    const Scalars scalars = scalarsOf(character);
    return scalars.count > 0 && hasEmojiProperty(scalars.first) && scalars.first > 0x238C;
}

bool isCombinedIntoEmoji(std::string_view character) {
    const Scalars scalars = scalarsOf(character);
    // The keycap "1" U+FE0F U+20E3 passes here with three scalars, though isSimpleEmoji refuses it
    // because U+0031 lies below the limit.
    return scalars.count > 1 && hasEmojiProperty(scalars.first);
}

bool isEmoji(std::string_view character) { return isSimpleEmoji(character) || isCombinedIntoEmoji(character); }

}  // namespace orvane::essentials
