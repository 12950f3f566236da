#pragma once

namespace orvane::essentials {

// Haptic taps. Linux desktops have no haptics engine: the center reports no support and a tap
// does nothing, so callers keep their logic unchanged.
class HapticsCenter {
public:
    static HapticsCenter& shared();

    bool isSupported() const noexcept { return false; }
    void playTransient() noexcept {}

private:
    HapticsCenter() = default;
};

}  // namespace orvane::essentials