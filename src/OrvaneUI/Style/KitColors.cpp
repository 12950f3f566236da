#include "OrvaneUI/Style/KitColors.h"

#include <QColorSpace>
#include <QColorTransform>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

QPalette palette() { return QGuiApplication::palette(); }

QColor fromPalette(QPalette::ColorRole role) { return palette().color(QPalette::Active, role); }

double unitRange(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }

}  // namespace

bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QColor accentColor() { return fromPalette(QPalette::Highlight); }

QColor systemGray() { return isDarkPalette(palette()) ? QColor(152, 152, 157) : QColor(142, 142, 147); }

QColor primaryLabelColor() { return fromPalette(QPalette::WindowText); }

QColor secondaryLabelColor() { return withOpacity(fromPalette(QPalette::WindowText), 0.5); }

QColor textColor() { return fromPalette(QPalette::Text); }

QColor separatorColor() { return withOpacity(fromPalette(QPalette::WindowText), 0.1); }

QColor textBackgroundColor() { return fromPalette(QPalette::Base); }

QColor placeholderTextColor() { return fromPalette(QPalette::PlaceholderText); }

QColor controlBackgroundColor() { return fromPalette(QPalette::Base); }

QColor windowBackgroundColor() { return fromPalette(QPalette::Window); }

QColor shadowColor() { return fromPalette(QPalette::Shadow); }

QColor brightened(const QColor& color, qreal amount) {
    const QColor rgb = color.toRgb();
    const auto channel = [amount](float value) { return std::clamp(static_cast<qreal>(value) + amount, 0.0, 1.0); };
    return QColor::fromRgbF(channel(rgb.redF()), channel(rgb.greenF()), channel(rgb.blueF()), rgb.alphaF());
}

QColor withOpacity(const QColor& color, qreal opacity) {
    QColor result = color;
    result.setAlphaF(std::clamp(color.alphaF() * opacity, 0.0, 1.0));
    return result;
}

void setForegroundColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
            palette.setColor(group, role, color);
        }
    }
    widget->setPalette(palette);
}

namespace {

// Sets its widget's foreground from the named colour again after each application palette change.
class ForegroundColorFollower final : public QObject {
public:
    ForegroundColorFollower(QWidget* widget, QColor (*color)()) : QObject(widget), widget_(widget), color_(color) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's change reaches the widget as its own palette's change; setting the
        // same colours again changes nothing and sends no further event.
        if (watched == widget_ && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)) {
            setForegroundColor(widget_, color_());
        }
        return false;
    }

private:
    QWidget* widget_;
    QColor (*color_)();
};

}  // namespace

void followForegroundColor(QWidget* widget, QColor (*color)()) {
    setForegroundColor(widget, color());
    new ForegroundColorFollower(widget, color);
}

QColor RGBColorComponents::toQColor() const {
    const auto alpha = static_cast<float>(unitRange(opacity));
    if (space == RGBColorSpace::sRGB) {
        return QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), alpha);
    }
    const QColorSpace source =
        space == RGBColorSpace::sRGBLinear ? QColorSpace(QColorSpace::SRgbLinear) : QColorSpace(QColorSpace::DisplayP3);
    const QColorTransform transform = source.transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
    QColor converted = transform.map(
        QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), alpha));
    converted.setAlphaF(alpha);
    return converted;
}

RGBColorComponents colorFromRGB255(RGBColorSpace space, int red, int green, int blue, double opacity) {
    return {space, red / 255.0, green / 255.0, blue / 255.0, opacity};
}

QColor HSBColorComponents::toQColor() const {
    return QColor::fromHsvF(static_cast<float>(unitRange(hue)), static_cast<float>(unitRange(saturation)),
                            static_cast<float>(unitRange(brightness)), static_cast<float>(unitRange(opacity)));
}

HSBColorComponents colorFromHSL(double hue, double saturation, double lightness, double opacity) {
    const double h = unitRange(hue);
    const double s = unitRange(saturation);
    const double l = unitRange(lightness);
    const double brightness = l + s * std::min(l, 1 - l);
    const double hsbSaturation = brightness == 0 ? 0 : 2 * (1 - l / brightness);
    return {h, hsbSaturation, brightness, unitRange(opacity)};
}

}  // namespace orvane::ui
