#pragma once

// How close a reading is to a screen's ground truth, the same for every side compared.
//
// Normalisation, of both texts: Unicode NFKC (full-width forms and ligatures as their plain
// letters: a Chinese reading of ":" as "：" is no error), then every white space removed. Spaces
// carry little a reader needs and recognisers disagree on them by script (Tesseract puts one
// between every Han character); what is left counts every letter, mark, digit and punctuation.
//
// Line order: a screen's runs (lines, cells, labels) are read in whatever order the recogniser's
// layout finds them, and a table row may come back as one line or cell by cell. So each run is
// matched where it costs least in the whole reading (its lines joined): the edit distance of the
// run to the closest stretch of the reading, any stretch (semi-global alignment). The errors are
// the sum of those distances over the number of characters of the runs, in code points (a wrong
// Han character counts once, as a wrong Latin letter does). Text read that matches no run is not
// an error of any run; it is reported apart, as the reading's excess length.

#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

namespace nuvlo::bench {

inline std::u32string normalisedForScore(const QString& text) {
    std::u32string points;
    for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toStdU32String()) {
        if (QChar::isSpace(c) || (c >= 0x200B && c <= 0x200F) || c == 0xFEFF) continue;
        points.push_back(c);
    }
    return points;
}

// The least edit distance from `pattern` to any stretch of `text`.
inline std::size_t stretchDistance(const std::u32string& pattern, const std::u32string& text) {
    if (pattern.empty()) return 0;
    // Column by column over the text; row i: the distance of pattern[0, i) ending here.
    std::vector<std::size_t> column(pattern.size() + 1);
    for (std::size_t i = 0; i <= pattern.size(); ++i) column[i] = i;
    std::size_t best = column.back();
    for (const char32_t c : text) {
        std::size_t diagonal = column[0];
        column[0] = 0;  // a stretch may start anywhere
        for (std::size_t i = 1; i <= pattern.size(); ++i) {
            const std::size_t left = column[i];
            column[i] = std::min({column[i] + 1, column[i - 1] + 1, diagonal + (pattern[i - 1] == c ? 0 : 1)});
            diagonal = left;
        }
        best = std::min(best, column.back());
    }
    return best;
}

struct ReadingScore {
    std::size_t errors = 0;
    std::size_t characters = 0;  // of the truth
    std::size_t readCharacters = 0;
    double errorRate() const { return characters ? static_cast<double>(errors) / static_cast<double>(characters) : 0.0; }
    // How much longer the reading is than the truth, over the truth; 0 when it is not longer.
    double excess() const {
        return characters && readCharacters > characters
                   ? static_cast<double>(readCharacters - characters) / static_cast<double>(characters)
                   : 0.0;
    }
};

inline ReadingScore scoreReading(const QStringList& truth, const QString& reading) {
    ReadingScore score;
    const std::u32string read = normalisedForScore(reading);
    score.readCharacters = read.size();
    for (const QString& run : truth) {
        const std::u32string expected = normalisedForScore(run);
        score.characters += expected.size();
        score.errors += stretchDistance(expected, read);
    }
    return score;
}

}  // namespace nuvlo::bench
