#pragma once

// Text operations on UTF-8 strings. Character offsets count user-perceived characters
// (grapheme clusters), not bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::essentials {

std::size_t characterCount(std::string_view text);

// The byte offsets at which characters start, followed by the size of the text.
std::vector<std::size_t> characterBoundaries(std::string_view text);

// The character `offset` characters from the start; std::out_of_range beyond the last one.
std::string_view characterAt(std::string_view text, std::size_t offset);

// A range of character offsets in the five forms of the subscript.
struct CharacterRange {
    std::size_t lower = 0;
    std::optional<std::size_t> upper;  // exclusive; nothing: to the end

    static CharacterRange halfOpen(std::size_t a, std::size_t b) { return {a, b}; }  // a..<b
    static CharacterRange closed(std::size_t a, std::size_t b) { return {a, b + 1}; }  // a...b
    static CharacterRange from(std::size_t a) { return {a, std::nullopt}; }            // a...
    static CharacterRange through(std::size_t b) { return {0, b + 1}; }                // ...b
    static CharacterRange upTo(std::size_t b) { return {0, b}; }                       // ..<b
};

// std::out_of_range when the range reaches beyond the text or its ends are reversed.
std::string_view substring(std::string_view text, CharacterRange range);

// "userID2Name" -> "user_id_2_name", "URLValue" -> "url_value".
std::string snakeCased(std::string_view text);

// True when `pattern` (ICU regular expression syntax) compiles and matches somewhere in `text`.
bool matches(std::string_view text, std::string_view pattern);

// "Bearer " + token; nothing without a token.
std::optional<std::string> bearerHeaderValue(const std::optional<std::string>& token);

// The integer part (toward zero); nothing for nothing, and for numbers that are not finite or
// lie outside the 64-bit range.
std::optional<std::int64_t> intValue(std::optional<double> number);

}  // namespace orvane::essentials