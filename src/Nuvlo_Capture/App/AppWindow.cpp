#include "Nuvlo_Capture/App/AppWindow.h"

#include <array>
#include <utility>

namespace nuvlo::capture {

namespace {

constexpr std::array<std::pair<AppWindow, std::string_view>, 6> kRawValues{{
    {AppWindow::post, "post"},
    {AppWindow::permissionRequest, "permissionRequest"},
    {AppWindow::onboarding, "onboarding"},
    {AppWindow::sendingQueue, "sendingQueue"},
    {AppWindow::captureOverlay, "captureOverlay"},
    {AppWindow::aiSession, "aiSession"},
}};

}  // namespace

std::string_view rawValue(AppWindow window) {
    for (const auto& [value, raw] : kRawValues) {
        if (value == window) return raw;
    }
    return {};
}

std::optional<AppWindow> appWindowFromRawValue(std::string_view raw) {
    for (const auto& [value, text] : kRawValues) {
        if (text == raw) return value;
    }
    return std::nullopt;
}

}  // namespace nuvlo::capture
