#include "Nuvlo_Capture/Recognition/LineReading.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "Nuvlo_Capture/Recognition/LanguageCodes.h"
#include "Nuvlo_Capture/Recognition/ScriptLanguages.h"

namespace nuvlo::capture {

namespace {

// Tesseract's line models are trained on text larger than a screen's 11-13 px: a line whose text
// is smaller is enlarged to this height before it is read (at most kMostEnlargement times), which
// keeps the accents and thin strokes small text loses in thresholding, and reads it surely enough
// that fewer lines are read again. Enlarged further (28, 40 px) lines cost more to threshold and
// read no better.
constexpr double kReadingTextHeight = 16;
constexpr double kMostEnlargement = 3;

// The share of pixels in a background's shade, at the least, for it to be a flat fill (a theme's,
// a selection's), against which the ink is plainly darker or lighter.
constexpr double kLeastFlatBackground = 0.4;
// A line's background is looked at in pieces as wide as the line is high, too: a piece on another
// fill (a selection over part of the line, a button in it) makes a line of both polarities, whose
// words Tesseract turns over one by one where they need it. A fill a piece and a half wide covers
// one piece whole.
constexpr int kPieceWidthInHeights = 1;
// Scripts whose light-on-dark lines read worse turned dark on light by us than by Tesseract,
// which turns each word over after scaling it to its model's height (Hebrew lines lose up to a
// letter in a hundred when turned before, turned before our enlargement or after it alike): their lines, and those of the
// other right-to-left and joined scripts, whose shapes are as fine, keep Tesseract's own inverted
// second reading.
constexpr const char* kScriptsInvertedByTesseract[] = {"Arabic", "Devanagari", "Hebrew", "Thai"};

enum class Polarity { DarkOnLight, LightOnDark, Unknown };

// The commonest shade of a histogram, and whether it is a flat background (of `pixels`).
struct Background {
    int shade;
    bool flat;
};
Background backgroundOf(const std::array<int, 256>& shades, long pixels) {
    const auto commonest = std::max_element(shades.begin(), shades.end());
    return {static_cast<int>(commonest - shades.begin()), *commonest >= kLeastFlatBackground * static_cast<double>(pixels)};
}

// Whether the line `box` of `gray` is drawn dark on light or light on dark: its ink against its
// background, where that is one flat shade throughout. A line without a flat background (a
// picture, a gradient) or with pieces on another fill (both polarities) is Unknown.
Polarity polarityOf(const QImage& gray, const LineBox& box) {
    const int pieceWidth = std::max(box.height * kPieceWidthInHeights, 1);
    std::array<int, 256> shades{};
    std::vector<int> pieceBackgrounds;
    for (int left = 0; left < box.width; left += pieceWidth) {
        const int width = std::min(pieceWidth, box.width - left);
        std::array<int, 256> piece{};
        for (int y = box.top; y < box.top + box.height; ++y) {
            const uchar* row = gray.constScanLine(y) + box.left + left;
            for (int x = 0; x < width; ++x) ++piece[row[x]];
        }
        for (int shade = 0; shade < 256; ++shade) shades[shade] += piece[shade];
        if (const Background background = backgroundOf(piece, static_cast<long>(width) * box.height); background.flat) {
            pieceBackgrounds.push_back(background.shade);
        }
    }
    const Background background = backgroundOf(shades, static_cast<long>(box.width) * box.height);
    if (!background.flat) return Polarity::Unknown;
    for (const int shade : pieceBackgrounds) {
        if (std::abs(shade - background.shade) > LineLayout::kInkContrast) return Polarity::Unknown;
    }
    long darker = 0, lighter = 0;
    for (int shade = 0; shade < background.shade - LineLayout::kInkContrast; ++shade) darker += shades[shade];
    for (int shade = background.shade + LineLayout::kInkContrast + 1; shade < 256; ++shade) lighter += shades[shade];
    if (darker == lighter) return Polarity::Unknown;
    return darker > lighter ? Polarity::DarkOnLight : Polarity::LightOnDark;
}

// Whether the engine reads one of the scripts whose lines keep Tesseract's own inversion.
bool invertedByTesseract(tesseract::TessBaseAPI& engine) {
    const std::vector<std::string> codes = LanguageCodes::split(engine.GetInitLanguagesAsString());
    return std::any_of(std::begin(kScriptsInvertedByTesseract), std::end(kScriptsInvertedByTesseract),
                       [&](const char* script) { return !ScriptLanguages::installedFor(script, codes, {}).empty(); });
}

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

bool LineReading::everyCharacterSure() const {
    return !symbols.empty() && std::all_of(symbols.begin(), symbols.end(), [](const auto& symbol) { return symbol.second >= kSureCharacter; });
}

LineReading LineReading::of(tesseract::TessBaseAPI& engine, const QImage& gray, const LineBox& box) {
    // The engine is given the line alone (it copies what it is given; a whole screen per engine
    // was most of what reading added to the engines' memory), enlarged where its text is small,
    // and dark on light, as the line models read best. Tesseract reads a line it reads unsurely a
    // second time inverted, in case it is light on dark: where the line's own pixels tell its
    // polarity, that second reading (as long as the first; every light-on-dark line had it) is
    // wasted, and is left out. Lines of both polarities, or of a script that reads better turned
    // over by Tesseract, keep it.
    const double enlarge = std::clamp(kReadingTextHeight / std::max(box.textHeight, 1), 1.0, kMostEnlargement);
    const Polarity polarity = invertedByTesseract(engine) ? Polarity::Unknown : polarityOf(gray, box);
    engine.SetVariable("tessedit_do_invert", polarity == Polarity::Unknown ? "1" : "0");
    QImage line;
    if (enlarge > 1.05) {
        line = gray.copy(box.left, box.top, box.width, box.height)
                   .scaled(static_cast<int>(std::lround(box.width * enlarge)), static_cast<int>(std::lround(box.height * enlarge)),
                           Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else if (polarity == Polarity::LightOnDark) {
        line = gray.copy(box.left, box.top, box.width, box.height);
    }
    if (polarity == Polarity::LightOnDark) line.invertPixels();
    if (!line.isNull()) {
        engine.SetImage(line.constBits(), line.width(), line.height(), 1, static_cast<int>(line.bytesPerLine()));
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
