#pragma once

// Analytics and crash reporting as the shell uses them. Both are off unless the build names their
// keys and endpoints; the off form keeps only the user name, which every event would carry.

#include <boost/json/object.hpp>

#include <optional>
#include <string>

namespace nuvlo::capture {

class ShellTelemetry {
public:
    virtual ~ShellTelemetry() = default;
    virtual void track(const std::string& event, const boost::json::object& payload) = 0;
    virtual void identify(const std::string& userID, const std::optional<std::string>& email, const std::string& name) = 0;
    virtual void setCrashReportUser(const std::optional<std::string>& userID) = 0;

    const std::optional<std::string>& username() const noexcept { return username_; }
    void setUsername(std::optional<std::string> name) { username_ = std::move(name); }
    // The name events carry: the user's, or "unknown".
    std::string usernameOrUnknown() const { return username_.value_or("unknown"); }

private:
    std::optional<std::string> username_;
};

class DisabledTelemetry final : public ShellTelemetry {
public:
    void track(const std::string&, const boost::json::object&) override {}
    void identify(const std::string&, const std::optional<std::string>&, const std::string&) override {}
    void setCrashReportUser(const std::optional<std::string>&) override {}
};

}  // namespace nuvlo::capture
