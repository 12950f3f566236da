#pragma once

// Whether a text line looks written in Chinese characters (or Japanese kana, or Hangul), from its
// shapes alone: each of their characters fills a square as tall as the line with many strokes, so
// that a column through the line crosses more strokes than one through Latin, Cyrillic, Greek or a
// joined script's letters, and as much of the ink lies near the line's top and bottom as in its
// middle, where those scripts keep most of theirs. Cheap next to reading the line in a Chinese
// model: it tells which lines are worth that reading. Short words under a headline (Devanagari,
// Bengali) pass for square glyphs too; a reading of them in a Chinese, Japanese or Korean model
// holds far fewer characters than their ink spans squares, which tells them apart (filledBy).

#include <QImage>

#include <string>

#include "Nuvlo_Capture/Recognition/LineLayout.h"

namespace nuvlo::capture {

struct SquareGlyphs {
    // What the line's shapes measure: strokes crossed by a column with ink, on average, and the
    // share of the ink in the top and bottom quarters of the line's inked band.
    struct Measure {
        double strokesPerColumn = 0;
        double outerInk = 0;
        // How many squares as tall as the inked band the line's ink spans from its left to its right.
        double squares = 0;
    };

    static Measure of(const QImage& gray, const LineBox& box);
    static bool inLine(const Measure& measure);
    // Whether the line's columns cross as many strokes as square glyphs' do, whatever its ink's
    // spread: Latin, Cyrillic, Greek, Arabic, Hebrew and Thai lines cross fewer; Devanagari under
    // its headline, and lines of digits now and then, as many.
    static bool denseStrokes(const Measure& measure);
    static bool inLine(const QImage& gray, const LineBox& box) { return inLine(of(gray, box)); }
    // Whether `text`, a reading of the line measured, holds a Chinese character, kana or Hangul
    // syllable for most of the squares its ink spans, as a reading of square glyphs does.
    static bool filledBy(const Measure& measure, const std::string& text);
};

}  // namespace nuvlo::capture
