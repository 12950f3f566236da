/*
 * Slices UTF-8 text by user-perceived characters, runs small ICU regex jobs and converts optional
 * values. The character functions build on characterBoundaries, which scans the whole text on each
 * call, so indexing in a loop costs a full scan per step. The regex functions convert to UTF-16
 * for ICU and report ICU failures through a fallback result instead of an exception.
 */
#include "OrvaneEssentials/TextHelpers.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvane::essentials {

std::vector<std::size_t> characterBoundaries(std::string_view text) {
    // The leading 0 stays even for empty text, so size() - 1 is the character count and cannot
    // wrap below zero. For "a" followed by a two-byte character the result is 0, 1, 3.
    std::vector<std::size_t> boundaries{0};
    if (text.empty()) return boundaries;
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread is built on first use and reused, as an ICU iterator carries its
    // current text and position and cannot be shared between threads. The initialiser runs once,
    // so if creation fails the pointer stays null and each later call on that thread throws below.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!iterator) throw std::runtime_error("ICU character break iterator unavailable");
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) throw std::runtime_error("ICU cannot read the text");
    iterator->setText(utext, status);
    // On UTF-8 text the iterator's positions are byte offsets.
    for (int32_t position = iterator->next(); position != icu::BreakIterator::DONE; position = iterator->next()) {
        boundaries.push_back(static_cast<std::size_t>(position));
    }
    utext_close(utext);
    return boundaries;
}

namespace {

// Puts an underscore between the two groups of each match. On an ICU error it sets `failed` and
// returns the input; `failed` is never reset here, so the caller must start it as false.
std::string replaceAll(const std::string& text, const char* pattern, bool& failed) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to its input.
    const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status);
    if (U_FAILURE(status)) {
        failed = true;
        return text;
    }
    const icu::UnicodeString replaced = matcher.replaceAll(icu::UnicodeString::fromUTF8("$1_$2"), status);
    if (U_FAILURE(status)) {
        failed = true;
        return text;
    }
    std::string result;
    replaced.toUTF8String(result);
    return result;
}

std::string lowerCased(const std::string& text) {
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // The root locale keeps the result independent of the user's language; Turkish rules, for
    // instance, would lower "I" to a dotless letter.
    unicode.toLower(icu::Locale::getRoot());
    std::string result;
    unicode.toUTF8String(result);
    return result;
}

}  // namespace

std::size_t characterCount(std::string_view text) { return characterBoundaries(text).size() - 1; }

std::string_view characterAt(std::string_view text, std::size_t offset) {
    const auto boundaries = characterBoundaries(text);
    // The last boundary is the end of the text, not a character: "abc" has four boundaries, so
    // offset 2 is accepted and 3 throws. The returned view points into the caller's bytes and
    // lives only as long as they do.
    if (offset + 1 >= boundaries.size()) throw std::out_of_range("character offset beyond the text");
    return text.substr(boundaries[offset], boundaries[offset + 1] - boundaries[offset]);
}

std::string_view substring(std::string_view text, CharacterRange range) {
    const auto boundaries = characterBoundaries(text);
    const std::size_t count = boundaries.size() - 1;
    const std::size_t upper = range.upper.value_or(count);
    // These checks keep both lookups below inside the vector. An empty range is accepted, even at
    // the very end: lower 3 and upper 3 on "abc" give an empty view.
    if (range.lower > upper || upper > count) throw std::out_of_range("character range beyond the text");
    return text.substr(boundaries[range.lower], boundaries[upper] - boundaries[range.lower]);
}

std::string snakeCased(std::string_view text) {
    bool failed = false;
    std::string result(text);
    // The order is acronym ends, then lower case to capital or digit, then digit to capital.
    // "userID2Name" becomes "userID_2Name", "user_ID_2Name" and "user_ID_2_Name" before lowering.
    for (const char* pattern : {"([A-Z]+)([A-Z][a-z]|[0-9])", "([a-z])([A-Z]|[0-9])", "([0-9])([A-Z])"}) {
        result = replaceAll(result, pattern, failed);
        // A failed pass drops the underscores of earlier passes too, so the result is never half
        // converted.
        if (failed) return lowerCased(std::string(text));
    }
    return lowerCased(result);
}

bool matches(std::string_view text, std::string_view pattern) {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to its input.
    const icu::UnicodeString input =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::RegexMatcher matcher(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))), input, 0,
        status);
    if (U_FAILURE(status)) return false;
    const bool found = matcher.find(status);
    // find can also fail while running, for instance when a pattern exhausts ICU's backtracking
    // stack; that counts as no match.
    return U_SUCCESS(status) && found;
}

std::optional<std::string> bearerHeaderValue(const std::optional<std::string>& token) {
    if (!token) return std::nullopt;
    return "Bearer " + *token;
}

std::optional<std::int64_t> intValue(std::optional<double> number) {
    // NaN has to be stopped here, because both range comparisons below are false for it and the
    // cast would then be undefined.
    if (!number || !std::isfinite(*number)) return std::nullopt;
    // Truncating comes first, so the bounds test the value that is cast: -3.9 gives -3, and
    // exactly -2^63 is accepted.
    const double truncated = std::trunc(*number);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

}  // namespace orvane::essentials
