/*
 * Decodes base64url text by collecting six bits per character and emitting a byte whenever eight
 * are ready; empty text gives an empty string, not a failure.
 */
#include "NuvloAuth/Base64URL.h"

#include <cstdint>

namespace nuvlo::auth {

namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> decodeBase64URL(std::string_view text) {
    // Padding already present counts, but only at the end and only as much as completes a group.
    std::size_t padding = 0;
    // At most two "=" are taken off; a third stays in the text and fails in sextet.
    while (!text.empty() && text.back() == '=' && padding < 2) {
        text.remove_suffix(1);
        ++padding;
    }
    if (padding > 0 && (text.size() + padding) % 4 != 0) return std::nullopt;
    if (text.size() % 4 == 1) return std::nullopt;

    std::string out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int value = sextet(c);
        if (value < 0) return std::nullopt;
        // "TQ" gives 19 and 16, so buffer is 1232; shifted right by 4 that is 77, "M". The
        // leftover bits are dropped unchecked.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace nuvlo::auth
