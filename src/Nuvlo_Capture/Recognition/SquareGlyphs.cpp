#include "Nuvlo_Capture/Recognition/SquareGlyphs.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace nuvlo::capture {

namespace {

// Measured on lines drawn at 11 to 32 px, light on dark and dark on light: Chinese, Japanese and
// Korean lines cross 1.75 to 2.95 strokes a column (the least: kana at 11 px, light on dark) and
// keep 27-46 % of their ink in the outer quarters; Latin, Cyrillic, Greek, Arabic, Thai and
// Devanagari lines cross at most 1.71, or keep at most 22 % there (Devanagari crosses 2.1 under
// its headline), Hebrew keeps up to 36 % and crosses 1.35. Lines of digits come close (1.66-1.78
// strokes, their digits as tall as the line) and pass now and then: they cost a trial, which
// reads them no better than they are read.
// Short Devanagari and Bengali labels (a word or two, 11 to 24 px) pass as well: their headline
// puts ink in the top quarter, and their letters hang from it with as many strokes a column.
constexpr double kLeastStrokesPerColumn = 1.74;
constexpr double kLeastOuterInk = 0.25;
// Chinese, Japanese and Korean lines and labels at 11 and 16 px hold 0.97 to 1.13 characters a
// square their ink spans (Korean the most: its spaces are narrow), and a reading of them may miss
// a character or two. Devanagari labels read in those models came out as one character for two
// squares, or as digits and Latin letters; two words under their headlines span 2.6 to 2.8
// squares, which two characters do not fill.
constexpr double kLeastGlyphsPerSquare = 0.85;

}  // namespace

SquareGlyphs::Measure SquareGlyphs::of(const QImage& gray, const LineBox& box) {
    const int left = std::max(box.left, 0), top = std::max(box.top, 0);
    const int right = std::min(box.left + box.width, gray.width()), bottom = std::min(box.top + box.height, gray.height());
    Measure measure;
    if (right <= left || bottom <= top) return measure;
    std::array<int, 256> shades{};
    for (int y = top; y < bottom; ++y) {
        const uchar* row = gray.constScanLine(y);
        for (int x = left; x < right; ++x) ++shades[row[x]];
    }
    const int background = static_cast<int>(std::max_element(shades.begin(), shades.end()) - shades.begin());
    const auto ink = [&](int x, int y) { return std::abs(gray.constScanLine(y)[x] - background) > LineLayout::kInkContrast; };

    std::vector<long> rowInk(static_cast<std::size_t>(bottom - top), 0);
    int inkTop = bottom, inkBottom = top - 1, inkLeft = right, inkRight = left - 1;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            if (!ink(x, y)) continue;
            ++rowInk[static_cast<std::size_t>(y - top)];
            inkTop = std::min(inkTop, y);
            inkBottom = std::max(inkBottom, y);
            inkLeft = std::min(inkLeft, x);
            inkRight = std::max(inkRight, x);
        }
    }
    if (inkBottom < inkTop) return measure;

    long columns = 0, strokes = 0;
    for (int x = left; x < right; ++x) {
        bool inStroke = false;
        int crossed = 0;
        for (int y = inkTop; y <= inkBottom; ++y) {
            const bool here = ink(x, y);
            if (here && !inStroke) ++crossed;
            inStroke = here;
        }
        if (crossed == 0) continue;
        ++columns;
        strokes += crossed;
    }
    const int band = inkBottom - inkTop + 1;
    long outer = 0, all = 0;
    for (int y = inkTop; y <= inkBottom; ++y) {
        const long here = rowInk[static_cast<std::size_t>(y - top)];
        all += here;
        if (y < inkTop + band / 4 || y > inkBottom - band / 4) outer += here;
    }
    measure.strokesPerColumn = columns ? static_cast<double>(strokes) / static_cast<double>(columns) : 0.0;
    measure.squares = static_cast<double>(inkRight - inkLeft + 1) / static_cast<double>(band);
    measure.outerInk = all ? static_cast<double>(outer) / static_cast<double>(all) : 0.0;
    return measure;
}

bool SquareGlyphs::inLine(const Measure& measure) { return denseStrokes(measure) && measure.outerInk >= kLeastOuterInk; }

bool SquareGlyphs::denseStrokes(const Measure& measure) { return measure.strokesPerColumn >= kLeastStrokesPerColumn; }

bool SquareGlyphs::filledBy(const Measure& measure, const std::string& text) {
    int glyphs = 0;
    for (const char32_t c : QString::fromStdString(text).toStdU32String()) {
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana || script == QChar::Script_Hangul) {
            ++glyphs;
        }
    }
    return glyphs > 0 && glyphs >= kLeastGlyphsPerSquare * measure.squares;
}

}  // namespace nuvlo::capture
