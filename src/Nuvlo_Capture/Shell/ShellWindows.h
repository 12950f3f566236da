#pragma once

// The windows the shell opens by identifier and the application-level calls it makes. The
// window manager implements it; tests record the calls.

#include <string>
#include <string_view>
#include <vector>

namespace nuvlo::capture {

inline constexpr std::string_view kOnboardingWindow = "onboarding";
inline constexpr std::string_view kPermissionRequestWindow = "permissionRequest";
inline constexpr std::string_view kAISessionWindow = "aiSession";

class ShellWindows {
public:
    virtual ~ShellWindows() = default;
    // Opens (or raises) the window of that identifier.
    virtual void open(std::string_view windowID) = 0;
    // Closes every visible window except those with one of these titles.
    virtual void closeWindows(const std::vector<std::string>& exceptTitles) = 0;
    // Whether one of the application's windows has the focus.
    virtual bool isApplicationActive() const = 0;
    // Starts a capture (frozen screens and overlays).
    virtual void startCapture() = 0;
};

}  // namespace nuvlo::capture
