#pragma once

// The pace of the kit's animations: the progress (0 to 1) reached at a given fraction of the
// duration. The eased curves are the usual cubic Bézier timing functions (ease-in 0.42, 0, 1, 1;
// ease-out 0, 0, 0.58, 1; ease-in-out 0.42, 0, 0.58, 1).

namespace orvane::ui {

enum class TimingCurve { linear, easeIn, easeOut, easeInOut };

// `fraction` is clamped to 0...1; the result starts at 0 and ends at 1.
double curveProgress(TimingCurve curve, double fraction);

// A value that runs forward and back forever: the position (0 to 1) of a repeating animation
// of `period` seconds after `elapsed` seconds, following `curve` on each leg; when `reverses`
// is false every period starts again from 0.
double repeatingProgress(TimingCurve curve, double elapsed, double period, bool reverses);

}  // namespace orvane::ui
