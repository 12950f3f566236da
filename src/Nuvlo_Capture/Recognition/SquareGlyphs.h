#pragma once

// Whether a text line looks written in Chinese characters (or Japanese kana, or Hangul), from its
// shapes alone: each of their characters fills a square as tall as the line with many strokes, so
// that a column through the line crosses more strokes than one through Latin, Cyrillic, Greek or a
// joined script's letters, and as much of the ink lies near the line's top and bottom as in its
// middle, where those scripts keep most of theirs. Cheap next to reading the line in a Chinese
// model: it tells which lines are worth that reading.

#include <QImage>

#include "Nuvlo_Capture/Recognition/LineLayout.h"

namespace nuvlo::capture {

struct SquareGlyphs {
    // What the line's shapes measure: strokes crossed by a column with ink, on average, and the
    // share of the ink in the top and bottom quarters of the line's inked band.
    struct Measure {
        double strokesPerColumn = 0;
        double outerInk = 0;
    };

    static Measure of(const QImage& gray, const LineBox& box);
    static bool inLine(const QImage& gray, const LineBox& box);
};

}  // namespace nuvlo::capture
