#pragma once

// What the capture hands its results to: the capture queue, the application's choices and its
// window manager implement these; tests supply their own.

#include <QCoroTask>
#include <QImage>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Nuvlo_Capture/App/AppWindow.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/WorkspaceData.h"

namespace nuvlo::capture {

// Sends a capture: adds it to the queue, recognises its text, uploads it and asks the AI of the
// workspace and group. Reports its own outcome; the capture starts it and does not wait.
class CapturePoster {
public:
    virtual ~CapturePoster() = default;
    virtual QCoro::Task<void> post(std::string text, std::vector<QImage> images, core::WorkspaceData workspace,
                                   core::GroupData group) = 0;
};

// The user's current choice of workspace and group.
class CaptureDestination {
public:
    virtual ~CaptureDestination() = default;
    virtual std::optional<core::WorkspaceData> currentWorkspace() const = 0;
    virtual std::optional<core::GroupData> currentGroup() const = 0;
};

class CaptureWindowOpener {
public:
    virtual ~CaptureWindowOpener() = default;
    // Opens the window, or brings it forward when it is open.
    virtual void open(AppWindow window) = 0;
};

struct MinimumAnalyticsPayload {
    std::string username;
};

// The analytics client as the capture sees it: the signed-in user's name and event recording.
class CaptureAnalytics {
public:
    virtual ~CaptureAnalytics() = default;
    virtual std::optional<std::string> username() const = 0;
    virtual void record(std::string_view event, const MinimumAnalyticsPayload& payload) = 0;
};

namespace analytics_event {
inline constexpr std::string_view cancelCaptureResult = "CANCEL_CAPTURE_RESULT";
inline constexpr std::string_view copyCaptureResult = "COPY_CAPTURE_RESULT";
inline constexpr std::string_view sendCaptureResult = "SEND_CAPTURE_RESULT";
}  // namespace analytics_event

}  // namespace nuvlo::capture
