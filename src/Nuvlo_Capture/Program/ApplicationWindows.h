#pragma once

// The shell's windows over the window manager and the capture: windows open by identifier,
// "close every other window" looks at the application's visible top-level windows, and a capture
// starts in the capture store.

#include "Nuvlo_Capture/Shell/ShellWindows.h"

namespace nuvlo::capture {

class CaptureStore;
class WindowManager;

class ApplicationWindows final : public ShellWindows {
public:
    ApplicationWindows(WindowManager& windowManager, CaptureStore& captureStore)
        : windowManager_(windowManager), captureStore_(captureStore) {}

    // Identifiers that name no window open nothing.
    void open(std::string_view windowID) override;
    void closeWindows(const std::vector<std::string>& exceptTitles) override;
    bool isApplicationActive() const override;
    void startCapture() override;

private:
    WindowManager& windowManager_;
    CaptureStore& captureStore_;
};

}  // namespace nuvlo::capture
