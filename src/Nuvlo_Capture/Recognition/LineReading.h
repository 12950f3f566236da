#pragma once

// What one reading of a text line says of itself: its text, how surely it was read, and what its
// words tell of the language it was read in.

#include <QImage>

#include <string>
#include <utility>
#include <vector>

#include "Nuvlo_Capture/Recognition/JoinedWords.h"
#include "Nuvlo_Capture/Recognition/LineLayout.h"

namespace tesseract {
class TessBaseAPI;
}

namespace nuvlo::capture {

struct LineReading {
    std::string text;
    // The languages it was read in, '+'-joined.
    std::string languages;
    // Tesseract's mean word confidence, 0 to 100; -1: not read yet.
    int confidence = -1;
    // Latin words long enough to look up, and those of them the languages' dictionaries lack.
    int words = 0;
    int misses = 0;
    // Words of a joined script, and those of them mixed with Latin letters or digits.
    JoinedWords joined;
    // Each character read and its confidence, 0 to 100.
    std::vector<std::pair<std::string, float>> symbols;

    // A line in the right languages reads at 85 and more. A line of another script reads at 50
    // and less, or, where its shapes pass for Latin letters (Cyrillic does), as words none of
    // which a dictionary knows: its script is to be found.
    bool unsureShapes() const { return confidence < kSureLine || (words >= 3 && misses == words); }
    // Confidence, less a share for the words missing from the dictionaries (a Latin language
    // reads another one's words with confidence, but they are not its words) and for the joined
    // script's words mixed with Latin letters or digits (Thai reads Hebrew letters with
    // confidence, as Thai letters run into digits).
    int score() const {
        return confidence - (words > 0 ? 30 * misses / words : 0) - (joined.words > 0 ? 30 * joined.mixed / joined.words : 0);
    }

    // Whether most of the letters read are Latin ones (a line without letters counts as Latin). A
    // line read mostly in another script's letters (a Chinese sentence with a product's name in
    // it) is no Latin line, whatever its few Latin words miss: another Latin language reads it no
    // better as a whole.
    bool mostlyLatin() const;

    // A line read with less confidence is read again in other languages.
    static constexpr int kSureLine = 75;

    // Whether every character was read with at least kSureCharacter confidence (and there is
    // one). Where a line's languages do not fit part of it, those characters read with less (a
    // Cyrillic word read in German reads at 1 to 70, a misread accent or space at 89 to 94),
    // however sure the line's mean is; a line of its languages' words reads at 96 to 99 throughout.
    bool everyCharacterSure() const;
    static constexpr float kSureCharacter = 95;

    // The line `box` of `gray` read by `engine` (set to read single lines), enlarged first where
    // its text is small.
    static LineReading of(tesseract::TessBaseAPI& engine, const QImage& gray, const LineBox& box);

    // The mean confidence of each of two readings of the same lines over the characters at which
    // they differ (those outside the longest run of characters they share, line by line); -1
    // where a reading has none. Simplified and traditional Chinese read most characters alike and
    // surely, and each reads the other's forms as its own: only the characters they read
    // differently tell which one the text is drawn in, and there the right one reads more surely.
    static std::pair<double, double> confidenceWhereDiffering(const std::vector<LineReading>& first, const std::vector<LineReading>& second);
};

}  // namespace nuvlo::capture
