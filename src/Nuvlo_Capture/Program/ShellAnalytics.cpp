#include "Nuvlo_Capture/Program/ShellAnalytics.h"

#include <spdlog/spdlog.h>

#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

void ShellAnalytics::track(const std::string& event, const boost::json::object& payload) {
    const auto known = analyticsEventNamed(event);
    if (!known) {
        runtime::logger("NuvloCapture")->warn("no analytics event is named {}", event);
        return;
    }
    if (*known == AnalyticsEvent::didLogout) {
        analytics_.forgetUser();
        return;
    }
    switch (analyticsEventRow(*known).payload) {
        case AnalyticsPayloadKind::minimum:
            analytics_.track(*known);
            return;
        case AnalyticsPayloadKind::captureSource: {
            CaptureSourceAnalyticsPayload sourced{analytics_.usernameOrUnknown(), CaptureSource::mouseClick};
            const auto* source = payload.if_contains("source");
            if (source && source->is_string() && source->as_string() == "shortcut") sourced.source = CaptureSource::shortcut;
            analytics_.track(*known, sourced);
            return;
        }
        default:
            // The shell sends no event of the other kinds; their senders call the client directly.
            runtime::logger("NuvloCapture")->warn("the shell cannot fill the payload of {}", event);
            return;
    }
}

void ShellAnalytics::identify(const std::string& userID, const std::optional<std::string>& email, const std::string& name) {
    core::UserInfo::UserData user;
    user.id = userID;
    user.email = email;
    user.name = name;
    analytics_.identify(user);
}

}  // namespace nuvlo::capture
