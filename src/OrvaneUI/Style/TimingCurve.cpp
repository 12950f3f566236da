/*
 * Turns elapsed time into eased progress. repeatingProgress() reduces the time to a position
 * within one period, mirrors it on backward legs and passes it to curveProgress(), which clamps
 * it, settles both ends exactly and hands the eased curves to cubicBezier(). The solver there
 * tries Newton's method first and falls back to bisection.
 */
#include "OrvaneUI/Style/TimingCurve.h"

#include <algorithm>
#include <cmath>

namespace orvane::ui {

namespace {

// A cubic Bézier from (0, 0) to (1, 1) with control points (x1, y1) and (x2, y2): solve x(t) =
// fraction for t, then return y(t).
double cubicBezier(double x1, double y1, double x2, double y2, double fraction) {
    const auto coordinate = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    const auto slope = [](double p1, double p2, double t) {
        const double u = 1 - t;
        return 3 * u * u * p1 + 6 * u * t * (p2 - p1) + 3 * t * t * (1 - p2);
    };
    double t = fraction;
    for (int i = 0; i < 8; ++i) {
        const double error = coordinate(x1, x2, t) - fraction;
        if (std::abs(error) < 1e-7) return coordinate(y1, y2, t);
        const double d = slope(x1, x2, t);
        // Dividing by a slope near zero would throw t far off, so the bisection below takes over.
        if (std::abs(d) < 1e-6) break;
        t -= error / d;
    }
    // Newton's method stalled on a flat stretch: bisect, x(t) is monotonic.
    double low = 0;
    double high = 1;
    t = fraction;
    for (int i = 0; i < 60; ++i) {
        const double x = coordinate(x1, x2, t);
        if (std::abs(x - fraction) < 1e-9) break;
        (x < fraction ? low : high) = t;
        t = (low + high) / 2;
    }
    return coordinate(y1, y2, t);
}

}  // namespace

double curveProgress(TimingCurve curve, double fraction) {
    // std::clamp lets NaN through, so it is turned into 0 beforehand.
    const double f = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    if (f == 0 || f == 1) return f;
    switch (curve) {
    case TimingCurve::linear: return f;
    case TimingCurve::easeIn: return cubicBezier(0.42, 0, 1, 1, f);
    case TimingCurve::easeOut: return cubicBezier(0, 0, 0.58, 1, f);
    case TimingCurve::easeInOut: return cubicBezier(0.42, 0, 0.58, 1, f);
    }
    return f;
}

double repeatingProgress(TimingCurve curve, double elapsed, double period, bool reverses) {
    // Written as negated comparisons so that a NaN period or time also gives 0.
    if (!(period > 0) || !(elapsed > 0)) return 0;
    const double cycles = elapsed / period;
    const double whole = std::floor(cycles);
    double leg = cycles - whole;
    // Odd-numbered periods run backward: elapsed 2.5 with period 2 gives cycles 1.25, whole 1 and
    // leg 0.25, mirrored to 0.75.
    if (reverses && std::fmod(whole, 2.0) == 1.0) leg = 1 - leg;
    return curveProgress(curve, leg);
}

}  // namespace orvane::ui
