#pragma once

// Character error rate of recognised text: edit distance over the length of what was expected.

#include <algorithm>
#include <string>
#include <vector>

namespace nuvlo::testing {

template <typename Text>
std::size_t editDistance(const Text& a, const Text& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The code points of UTF-8 text, so that a wrong Chinese or Cyrillic character counts once, as a
// wrong Latin letter does.
inline std::u32string codePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

inline double characterErrorRate(const std::string& expected, const std::string& actual) {
    const std::u32string want = codePoints(expected);
    const std::u32string got = codePoints(actual);
    if (want.empty()) return got.empty() ? 0.0 : 1.0;
    return static_cast<double>(editDistance(want, got)) / static_cast<double>(want.size());
}

}  // namespace nuvlo::testing
