#pragma once

// The colour vocabulary of the kit. Named system colours come from the application palette on
// every call, so they follow a light or dark palette as it changes; the constructors and the
// brightness change are plain arithmetic.

#include <QColor>

class QPalette;
class QWidget;

namespace orvane::ui {

// Dark when the palette's window is darker than its text (Qt 6.4 has no colour-scheme query).
bool isDarkPalette(const QPalette& palette);

QColor accentColor();
// The neutral grey of disabled fills and progress tracks, a shade lighter in a dark palette.
QColor systemGray();
QColor primaryLabelColor();
QColor secondaryLabelColor();

QColor textColor();
QColor separatorColor();
QColor textBackgroundColor();
QColor placeholderTextColor();
QColor controlBackgroundColor();
QColor windowBackgroundColor();
QColor shadowColor();

// Adds `amount` (-1 to 1) to each of red, green and blue, as a brightness filter does: -0.1
// darkens every channel by a tenth of its range. Alpha is kept.
QColor brightened(const QColor& color, qreal amount);
// The colour with its alpha multiplied by `opacity`.
QColor withOpacity(const QColor& color, qreal opacity);

// Draws the text and symbols of `widget` and everything inside it in `color`, in every state
// (a disabled label keeps it too).
void setForegroundColor(QWidget* widget, const QColor& color);
// The same with a named colour of the kit (secondaryLabelColor, ...), set again whenever the
// widget's palette changes with the application's: a colour read once would stay the light
// palette's in dark.
void followForegroundColor(QWidget* widget, QColor (*color)());

enum class RGBColorSpace { sRGB, sRGBLinear, displayP3 };

// A colour as given: components are not clamped, so a channel above 255 stays above 1.
struct RGBColorComponents {
    RGBColorSpace space = RGBColorSpace::sRGB;
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;
    // Converted to sRGB; out-of-range components give an extended-range colour.
    QColor toQColor() const;
    friend bool operator==(const RGBColorComponents&, const RGBColorComponents&) = default;
};

RGBColorComponents colorFromRGB255(RGBColorSpace space, int red, int green, int blue, double opacity);

struct HSBColorComponents {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    double opacity = 1;
    QColor toQColor() const;
    friend bool operator==(const HSBColorComponents&, const HSBColorComponents&) = default;
};

// Hue, saturation and lightness (each 0 to 1) as hue, saturation and brightness. Components
// outside 0...1, and NaN, are brought to the nearest end of the range first.
HSBColorComponents colorFromHSL(double hue, double saturation, double lightness, double opacity);

}  // namespace orvane::ui
