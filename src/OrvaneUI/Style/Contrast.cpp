#include "OrvaneUI/Style/Contrast.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

double relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor composited(const QColor& top, const QColor& bottom) {
    const QColor t = top.toRgb();
    const QColor b = bottom.toRgb();
    const double a = t.alphaF();
    const auto mix = [a](double over, double under) { return over * a + under * (1 - a); };
    return QColor::fromRgbF(static_cast<float>(mix(t.redF(), b.redF())), static_cast<float>(mix(t.greenF(), b.greenF())),
                            static_cast<float>(mix(t.blueF(), b.blueF())));
}

QColor focusRingColor(const QColor& accent, const QColor& backdrop) {
    constexpr double kVisible = 3.0;
    const QColor opaqueAccent = composited(accent, backdrop);
    if (contrastRatio(opaqueAccent, backdrop) >= kVisible) return opaqueAccent;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(black, backdrop) >= contrastRatio(white, backdrop) ? black : white;
}

}  // namespace orvane::ui
