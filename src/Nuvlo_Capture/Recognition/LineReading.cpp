#include "Nuvlo_Capture/Recognition/LineReading.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QChar>
#include <QString>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

namespace nuvlo::capture {

namespace {

// Tesseract's line models are trained on text larger than a screen's 11-13 px: a line whose text
// is smaller is enlarged to this height before it is read (at most kMostEnlargement times), which
// keeps the accents and thin strokes small text loses in thresholding, and reads it surely enough
// that fewer lines are read again. Enlarged further (28, 40 px) lines cost more to threshold and
// read no better.
constexpr double kReadingTextHeight = 16;
constexpr double kMostEnlargement = 3;

std::string trimmed(const char* text) {
    if (!text) return {};
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    return line.substr(start);
}

// Whether a word is written in Latin letters alone (ASCII and the accented Latin blocks), long
// enough for a dictionary to know it: only such words tell whether a Latin language fits a line.
// Words of other scripts, numbers and code are looked up in no dictionary.
bool isLatinWord(const std::string& word) {
    const std::u32string text = QString::fromStdString(word).toStdU32String();
    std::size_t first = 0, last = text.size();
    const auto isPunctuation = [](char32_t c) { return c < 0x80 && !std::isalnum(static_cast<int>(c)); };
    while (first < last && isPunctuation(text[first])) ++first;
    while (last > first && isPunctuation(text[last - 1])) --last;
    if (last - first < 3) return false;
    for (std::size_t i = first; i < last; ++i) {
        const char32_t c = text[i];
        const bool ascii = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool accented = c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
        if (!ascii && !accented) return false;
    }
    return true;
}

}  // namespace

bool LineReading::mostlyLatin() const {
    std::size_t letters = 0, latin = 0;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        if (!QChar::isLetter(c)) continue;
        ++letters;
        if (QChar::script(c) == QChar::Script_Latin) ++latin;
    }
    return latin * 2 >= letters;
}

LineReading LineReading::of(tesseract::TessBaseAPI& engine, const QImage& gray, const LineBox& box) {
    // The engine is given the line alone (it copies what it is given; a whole screen per engine
    // was most of what reading added to the engines' memory), enlarged where its text is small.
    const double enlarge = std::clamp(kReadingTextHeight / std::max(box.textHeight, 1), 1.0, kMostEnlargement);
    QImage enlarged;
    if (enlarge > 1.05) {
        enlarged = gray.copy(box.left, box.top, box.width, box.height)
                       .scaled(static_cast<int>(std::lround(box.width * enlarge)), static_cast<int>(std::lround(box.height * enlarge)),
                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        engine.SetImage(enlarged.constBits(), enlarged.width(), enlarged.height(), 1, static_cast<int>(enlarged.bytesPerLine()));
    } else {
        engine.SetImage(gray.constBits() + box.top * gray.bytesPerLine() + box.left, box.width, box.height, 1,
                        static_cast<int>(gray.bytesPerLine()));
    }
    LineReading reading;
    if (engine.Recognize(nullptr) != 0) {
        reading.confidence = 0;
        return reading;
    }
    std::unique_ptr<char[]> text(engine.GetUTF8Text());
    reading.text = trimmed(text.get());
    reading.joined = JoinedWords::of(reading.text);
    reading.confidence = engine.MeanTextConf();
    std::unique_ptr<tesseract::ResultIterator> words(engine.GetIterator());
    if (words && !words->Empty(tesseract::RIL_WORD)) {
        do {
            std::unique_ptr<char[]> word(words->GetUTF8Text(tesseract::RIL_WORD));
            if (!word || !isLatinWord(word.get())) continue;
            ++reading.words;
            if (!words->WordIsFromDictionary()) ++reading.misses;
        } while (words->Next(tesseract::RIL_WORD));
    }
    std::unique_ptr<tesseract::ResultIterator> shapes(engine.GetIterator());
    if (shapes && !shapes->Empty(tesseract::RIL_SYMBOL)) {
        do {
            std::unique_ptr<char[]> symbol(shapes->GetUTF8Text(tesseract::RIL_SYMBOL));
            if (symbol) reading.symbols.emplace_back(symbol.get(), shapes->Confidence(tesseract::RIL_SYMBOL));
        } while (shapes->Next(tesseract::RIL_SYMBOL));
    }
    return reading;
}

std::pair<double, double> LineReading::confidenceWhereDiffering(const std::vector<LineReading>& first, const std::vector<LineReading>& second) {
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    for (std::size_t line = 0; line < std::min(first.size(), second.size()); ++line) {
        const auto& a = first[line].symbols;
        const auto& b = second[line].symbols;
        // Longest common subsequence, from the ends, so that the walk below goes forwards.
        std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
        for (std::size_t i = a.size(); i-- > 0;) {
            for (std::size_t j = b.size(); j-- > 0;) {
                common[i][j] = a[i].first == b[j].first ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
            }
        }
        std::size_t i = 0, j = 0;
        while (i < a.size() || j < b.size()) {
            if (i < a.size() && j < b.size() && a[i].first == b[j].first) {
                ++i;
                ++j;
            } else if (j == b.size() || (i < a.size() && common[i + 1][j] >= common[i][j + 1])) {
                sums[0] += a[i++].second;
                ++counts[0];
            } else {
                sums[1] += b[j++].second;
                ++counts[1];
            }
        }
    }
    return {counts[0] ? sums[0] / counts[0] : -1.0, counts[1] ? sums[1] / counts[1] : -1.0};
}

}  // namespace nuvlo::capture
