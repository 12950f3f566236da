#pragma once

// The application's analytics: the configured client (none when the build has no write key, or
// runs against the local deployment) and the signed-in user's opaque analytics ID, which every
// event payload carries under "username". The ID is a keyed hash of the service's user ID with
// this installation's random key, so events can be grouped per user without naming the person:
// neither the user's name nor their e-mail address nor their service ID leaves the machine.
//
// Tracking never fails towards the caller and does nothing while analytics is off.

#include <boost/json/object.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Nuvlo_Capture/Analytics/AnalyticsEvent.h"
#include "Nuvlo_Capture/CaptureEnvironment.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloRuntime/Published.h"

class QObject;

namespace nuvlo::platform {
class AnalyticsClient;
}

namespace nuvlo::capture {

class AnalyticsSetting;

class Analytics final : public CaptureAnalytics {
public:
    // `client` may be null (analytics off for this build). `installationKey` keys the opaque IDs.
    Analytics(std::unique_ptr<platform::AnalyticsClient> client, std::string installationKey);
    ~Analytics() override;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The instance the composition root installed (std::logic_error before that).
    static Analytics& shared();
    static void installShared(std::shared_ptr<Analytics> analytics);

    platform::AnalyticsClient* client() const noexcept { return client_.get(); }

    // The signed-in user's opaque analytics ID; nothing while nobody is signed in.
    std::optional<std::string> username() const override { return username_; }
    // "unknown" while nobody is signed in.
    std::string usernameOrUnknown() const { return username_.value_or("unknown"); }
    MinimumAnalyticsPayload minimumPayload() const { return {usernameOrUnknown()}; }

    // Tracks `event` with its payload. A payload of another kind than the event's is a
    // programming error: it is logged and nothing is sent.
    template <class Payload>
    void track(AnalyticsEvent event, const Payload& payload) {
        trackEncoded(event, AnalyticsPayloadTraits<Payload>::kind, core::coding::Coder<Payload>::encode(payload));
    }
    void track(AnalyticsEvent event) { track(event, minimumPayload()); }

    // The capture overlay's events, by name.
    void record(std::string_view event, const MinimumAnalyticsPayload& payload) override;

    // A signed-in user was seen: later payloads carry their opaque ID, and the client is told
    // that ID with no traits.
    void identify(const core::UserInfo::UserData& user);
    // Nobody is signed in any more: LOG_OUT goes out with the old ID, then the ID is forgotten.
    void forgetUser();

    // The user's on/off choice (the general settings' switch).
    void setEnabled(bool enabled);
    // Follows the stored switch from now on (it must outlive this object or be unfollowed by
    // following another).
    void followSetting(AnalyticsSetting& setting);

    // Reports the program coming to the foreground, going to the background and quitting, as
    // the desktop's application state says (needs a QGuiApplication; without one, does nothing).
    void observeApplicationState();

    // The opaque ID of a service user ID under an installation key: 32 lower-case hex digits.
    static std::string opaqueUserID(std::string_view installationKey, std::string_view userID);

private:
    void trackEncoded(AnalyticsEvent event, AnalyticsPayloadKind kind, const boost::json::value& payload);

    std::unique_ptr<platform::AnalyticsClient> client_;
    std::string installationKey_;
    std::optional<std::string> username_;
    runtime::Subscription settingSubscription_;
    std::unique_ptr<QObject> applicationContext_;
};

}  // namespace nuvlo::capture
