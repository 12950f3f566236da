#pragma once

// The arithmetic of the pull-down gesture, apart from any widget: the content follows the
// pointer's downward travel at a reduced rate and never moves up; one haptic tap per drag
// confirms that the travel went past the threshold; a release past it reveals the pull-down.

namespace orvane::ui {

struct PulldownGesture {
    // Pointer travel before a press counts as a drag.
    static constexpr double kMinimumDistance = 10;
    static constexpr double kFollowRatio = 2.5;
    // Strictly more pointer travel than this reveals the pull-down view.
    static constexpr double kThreshold = 200;
    // The indicator's top edge, above the content's.
    static constexpr double kIndicatorOffset = -100;

    double translateY = 0;
    bool alreadyPlayedHaptics = false;

    // A drag moved to a vertical travel of `height`. True when the tap is to play now.
    bool changed(double height) {
        translateY = height / kFollowRatio >= 0 ? height / kFollowRatio : 0;
        if (height > kThreshold && !alreadyPlayedHaptics) {
            alreadyPlayedHaptics = true;
            return true;
        }
        return false;
    }

    // The drag ended at a vertical travel of `height`. True when the pull-down view is to show;
    // otherwise the content goes back to rest. Either way the next drag may tap again.
    bool ended(double height) {
        const bool reveal = height > kThreshold;
        if (!reveal) translateY = 0;
        alreadyPlayedHaptics = false;
        return reveal;
    }
};

}  // namespace orvane::ui
