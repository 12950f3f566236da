/*
 * Ties each event to its wire name and to the one kind of payload it accepts. The enumeration's
 * value indexes kAnalyticsEvents, whose row gives the name and an AnalyticsPayloadKind.
 * AnalyticsPayloadTraits gives the kind of a payload type at compile time, and Analytics compares
 * the two before sending. The payload structs list their JSON properties in codingFields(), from
 * which the coders declared at the end work.
 */
#pragma once

// The events the application reports where its user acts, with their literal names and
// payloads. Every payload's first property is "username": the signed-in user's opaque analytics
// ID (never the person's name or e-mail address), or "unknown" when nobody is signed in.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::capture {

// The values run from 0 to 12 and serve as table indexes: didChangeWorkspace is 6 and finds the
// seventh row, "CHANGE_WORKSPACE". A new case needs its row at the same position and a larger
// array size; the order is checked at compile time in AnalyticsEvent.cpp.
enum class AnalyticsEvent {
    didTapCapture,
    didCancelCaptureResult,
    didCopyCaptureResult,
    didSendCaptureResult,
    didOpenAIReplies,
    didOpenSettings,
    didChangeWorkspace,
    didChangeCaptureHotkey,
    didToggleAutoLaunch,
    didCheckUpdate,
    didLogin,
    didLogout,
    didViewImageDetail,
};

// Where a capture was started. Coded as an object with the case name as its only key and an
// empty object as its value: {"mouseClick":{}}.
enum class CaptureSource { mouseClick, shortcut };

// MinimumAnalyticsPayload {username} is shared with the capture overlay (CaptureEnvironment.h).

struct CaptureSourceAnalyticsPayload {
    std::string username;
    // Coded as a nested object, so a whole payload looks like
    // {"username":"unknown","source":{"shortcut":{}}}.
    CaptureSource source = CaptureSource::mouseClick;
    // The strings are the property names in the JSON and are independent of the member names;
    // renaming a member leaves the sent data alone, changing a string does not.
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("username", &CaptureSourceAnalyticsPayload::username),
                          required("source", &CaptureSourceAnalyticsPayload::source)};
    }
    bool operator==(const CaptureSourceAnalyticsPayload&) const = default;
};

// Goes with didChangeWorkspace alone. Unlike the username, the workspace ID is carried as given,
// with no hashing in this struct or its coder.
struct ChangeWorkspaceAnalyticsPayload {
    std::string username;
    std::string workspaceID;
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("username", &ChangeWorkspaceAnalyticsPayload::username),
                          required("workspaceID", &ChangeWorkspaceAnalyticsPayload::workspaceID)};
    }
    bool operator==(const ChangeWorkspaceAnalyticsPayload&) const = default;
};

// Goes with didChangeCaptureHotkey alone.
struct ChangeHotKeyAnalyticsPayload {
    std::string username;
    // Free text as far as this type is concerned; nothing here checks its form.
    std::string newHotKey;
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("username", &ChangeHotKeyAnalyticsPayload::username),
                          required("newHotKey", &ChangeHotKeyAnalyticsPayload::newHotKey)};
    }
    bool operator==(const ChangeHotKeyAnalyticsPayload&) const = default;
};

// Goes with didToggleAutoLaunch alone.
struct ChangeAutoLaunchAnalyticsPayload {
    std::string username;
    bool isAutoLaunch = false;
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("username", &ChangeAutoLaunchAnalyticsPayload::username),
                          required("isAutoLaunch", &ChangeAutoLaunchAnalyticsPayload::isAutoLaunch)};
    }
    bool operator==(const ChangeAutoLaunchAnalyticsPayload&) const = default;
};

// Stands for the payload type at run time, when the type itself is gone: trackEncoded() gets JSON
// plus this value. Several events share minimum, so a matching kind does not identify the event.
enum class AnalyticsPayloadKind { minimum, captureSource, changeWorkspace, changeHotKey, changeAutoLaunch };

// Left undefined on purpose: tracking a type without a specialisation below fails to compile. A
// new payload type needs a kind, a specialisation here and a coder.
template <class Payload>
struct AnalyticsPayloadTraits;
template <>
struct AnalyticsPayloadTraits<MinimumAnalyticsPayload> {
    static constexpr auto kind = AnalyticsPayloadKind::minimum;
};
template <>
struct AnalyticsPayloadTraits<CaptureSourceAnalyticsPayload> {
    static constexpr auto kind = AnalyticsPayloadKind::captureSource;
};
template <>
struct AnalyticsPayloadTraits<ChangeWorkspaceAnalyticsPayload> {
    static constexpr auto kind = AnalyticsPayloadKind::changeWorkspace;
};
template <>
struct AnalyticsPayloadTraits<ChangeHotKeyAnalyticsPayload> {
    static constexpr auto kind = AnalyticsPayloadKind::changeHotKey;
};
template <>
struct AnalyticsPayloadTraits<ChangeAutoLaunchAnalyticsPayload> {
    static constexpr auto kind = AnalyticsPayloadKind::changeAutoLaunch;
};

// The name is a view, so it must refer to text that lives as long as the program, as string
// literals do.
struct AnalyticsEventRow {
    AnalyticsEvent event;
    std::string_view name;
    // The kind the event accepts; a payload of another kind is logged and dropped by Analytics.
    AnalyticsPayloadKind payload;
};

// One row per event, in the enumeration's order.
inline constexpr std::array<AnalyticsEventRow, 13> kAnalyticsEvents{{
    {AnalyticsEvent::didTapCapture, "START_CAPTURE", AnalyticsPayloadKind::captureSource},
    {AnalyticsEvent::didCancelCaptureResult, analytics_event::cancelCaptureResult, AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didCopyCaptureResult, analytics_event::copyCaptureResult, AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didSendCaptureResult, analytics_event::sendCaptureResult, AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didOpenAIReplies, "OPEN_AI_REPLIES", AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didOpenSettings, "OPEN_SETTINGS", AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didChangeWorkspace, "CHANGE_WORKSPACE", AnalyticsPayloadKind::changeWorkspace},
    {AnalyticsEvent::didChangeCaptureHotkey, "CHANGE_CAPTURE_HOTKEY", AnalyticsPayloadKind::changeHotKey},
    {AnalyticsEvent::didToggleAutoLaunch, "TOGGLE_AUTO_LAUNCH", AnalyticsPayloadKind::changeAutoLaunch},
    {AnalyticsEvent::didCheckUpdate, "CHECK_UPDATE", AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didLogin, "LOG_IN", AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didLogout, "LOG_OUT", AnalyticsPayloadKind::minimum},
    {AnalyticsEvent::didViewImageDetail, "VIEW_IMAGE_DETAIL", AnalyticsPayloadKind::minimum},
}};

// Indexes without a bounds check, so the value must be one of the enumerators and not a number
// cast from outside. The reference stays valid, since the table is a constant with static storage.
constexpr const AnalyticsEventRow& analyticsEventRow(AnalyticsEvent event) {
    return kAnalyticsEvents[static_cast<std::size_t>(event)];
}
constexpr std::string_view analyticsEventName(AnalyticsEvent event) { return analyticsEventRow(event).name; }
// The reverse of analyticsEventName(), by a scan of the table; nothing for an unknown name.
std::optional<AnalyticsEvent> analyticsEventNamed(std::string_view name);

}  // namespace nuvlo::capture

// The declarations stand outside the namespace and use full names. They must be visible wherever a
// payload is coded, as in the Analytics::track() template, so that the specialisation is known
// before its first use.
NUVLO_DECLARE_CODER(nuvlo::capture::CaptureSource);
NUVLO_DECLARE_CODER(nuvlo::capture::MinimumAnalyticsPayload);
NUVLO_DECLARE_CODER(nuvlo::capture::CaptureSourceAnalyticsPayload);
NUVLO_DECLARE_CODER(nuvlo::capture::ChangeWorkspaceAnalyticsPayload);
NUVLO_DECLARE_CODER(nuvlo::capture::ChangeHotKeyAnalyticsPayload);
NUVLO_DECLARE_CODER(nuvlo::capture::ChangeAutoLaunchAnalyticsPayload);
