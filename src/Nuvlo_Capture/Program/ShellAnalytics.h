#pragma once

// The shell's analytics calls carried to the application's analytics client. The client names
// the user by an opaque ID of its own, so the names the shell passes along never leave the
// machine; a sign-out sends LOG_OUT under the old ID and then forgets it.

#include "Nuvlo_Capture/Shell/ShellTelemetry.h"

namespace nuvlo::capture {

class Analytics;

class ShellAnalytics final : public ShellTelemetry {
public:
    explicit ShellAnalytics(Analytics& analytics) : analytics_(analytics) {}

    void track(const std::string& event, const boost::json::object& payload) override;
    void identify(const std::string& userID, const std::optional<std::string>& email, const std::string& name) override;
    // No crash reporter is configured in any deployment of this program.
    void setCrashReportUser(const std::optional<std::string>&) override {}

private:
    Analytics& analytics_;
};

}  // namespace nuvlo::capture
