#pragma once

#include <memory>

namespace orvane::essentials {

// Haptic taps. Linux desktops have no haptics engine: the center reports no support and a tap
// does nothing, so callers keep their logic unchanged. The application makes one and installs it
// as the shared instance.
class HapticsCenter {
public:
    // The installed center; std::logic_error when none has been installed.
    static HapticsCenter& shared();
    static void setShared(std::shared_ptr<HapticsCenter> center);

    bool isSupported() const noexcept { return false; }
    void playTransient() noexcept {}
};

}  // namespace orvane::essentials
