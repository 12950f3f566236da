#pragma once

// Emoji in colour in every text of the program. Qt picks a font for each character from the
// requested family and then from fontconfig's general fallback order, which puts monochrome
// symbol fonts (and fonts with a few emoji-like dingbats) before the colour emoji font: 😀 and 👍
// came out black and white, and 👍🏽 split into a monochrome thumb and a colour swatch because
// the two halves came from two fonts. Here the colour emoji font becomes the first fallback of
// every family (after the family itself, so letters, digits and punctuation keep their font), and
// of the generic names (sans-serif, monospace, ...) after the family they stand for.

#include <QString>

namespace orvane::ui {

inline constexpr const char* kColorEmojiFamily = "Noto Color Emoji";

// Call once the application object exists, before windows are made. False when the colour
// emoji font is not installed (nothing is changed then).
bool preferColorEmoji();

}  // namespace orvane::ui
