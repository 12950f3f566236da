#pragma once

// Character error rate of recognised text: edit distance over the length of what was expected.

#include <algorithm>
#include <string>
#include <vector>

namespace nuvlo::testing {

inline std::size_t editDistance(const std::string& a, const std::string& b) {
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

inline double characterErrorRate(const std::string& expected, const std::string& actual) {
    if (expected.empty()) return actual.empty() ? 0.0 : 1.0;
    return static_cast<double>(editDistance(expected, actual)) / static_cast<double>(expected.size());
}

}  // namespace nuvlo::testing
