#include "Nuvlo_Capture/Program/ShellAnalytics.h"

#include <spdlog/spdlog.h>

#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "NuvloRuntime/Logging.h"

namespace nuvlo::capture {

namespace {

// The shell's value under `key`, when it has the expected JSON type.
std::optional<std::string> textOf(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->as_string());
}

std::optional<bool> flagOf(const boost::json::object& payload, std::string_view key) {
    const auto* value = payload.if_contains(key);
    if (!value || !value->is_bool()) return std::nullopt;
    return value->as_bool();
}

}  // namespace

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
        case AnalyticsPayloadKind::changeWorkspace:
            if (const auto workspaceID = textOf(payload, "workspaceID")) {
                analytics_.track(*known, ChangeWorkspaceAnalyticsPayload{analytics_.usernameOrUnknown(), *workspaceID});
                return;
            }
            break;
        case AnalyticsPayloadKind::changeHotKey:
            if (const auto hotkey = textOf(payload, "newHotKey")) {
                analytics_.track(*known, ChangeHotKeyAnalyticsPayload{analytics_.usernameOrUnknown(), *hotkey});
                return;
            }
            break;
        case AnalyticsPayloadKind::changeAutoLaunch:
            if (const auto on = flagOf(payload, "isAutoLaunch")) {
                analytics_.track(*known, ChangeAutoLaunchAnalyticsPayload{analytics_.usernameOrUnknown(), *on});
                return;
            }
            break;
    }
    // A sender that left out its event's own value: a fault of the sender, not of the user.
    runtime::logger("NuvloCapture")->warn("the payload of {} lacks its value", event);
}

void ShellAnalytics::identify(const std::string& userID, const std::optional<std::string>& email, const std::string& name) {
    core::UserInfo::UserData user;
    user.id = userID;
    user.email = email;
    user.name = name;
    analytics_.identify(user);
}

}  // namespace nuvlo::capture
