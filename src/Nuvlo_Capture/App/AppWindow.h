#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::capture {

// The application's windows, opened by identifier; the raw value is the window's identifier.
enum class AppWindow { post, permissionRequest, onboarding, sendingQueue, captureOverlay, aiSession };

std::string_view rawValue(AppWindow window);
// Exactly the six raw values; nothing for any other text.
std::optional<AppWindow> appWindowFromRawValue(std::string_view raw);

// The onboarding window's title (the sign-in and the welcome page): a sign-out closes every
// window of ours but the one with this title.
inline constexpr const char* kOnboardingWindowTitle = "Welcome to Nuvlo Capture";

}  // namespace nuvlo::capture
