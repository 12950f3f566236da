#include "Nuvlo_Capture/Program/WindowContents.h"

#include "Nuvlo_Capture/Program/CaptureApplication.h"

namespace nuvlo::capture {

void registerWindowContents(CaptureApplication& application) {
    // Each window's view is registered here as it is built, e.g.
    //     application.registerWindowContent(AppWindow::aiSession, [](const WindowManager::SharedObjects& shared) {
    //         return new AISessionView(shared);
    //     });
    // for AppWindow::aiSession (the AI session view, which also connects to the application's
    // scheduleAICapture and sizeExceedLimitAlert), AppWindow::onboarding and
    // AppWindow::permissionRequest, and the settings window through
    // application.setSettingsOpener(...). Until then those windows open with an empty view and
    // "Settings" opens nothing.
    (void)application;
}

}  // namespace nuvlo::capture
