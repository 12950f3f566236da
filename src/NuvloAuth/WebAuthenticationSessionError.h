#pragma once

#include <stdexcept>
#include <string>

namespace nuvlo::auth {

// How a browser sign-in ended without a callback.
class WebAuthenticationSessionError : public std::runtime_error {
public:
    enum class Kind {
        superseded,          // a newer sign-in started before this one came back
        timedOut,            // no callback within the time limit (also: the user closed the page)
        browserUnavailable,  // the browser could not be asked to open the sign-in page
        cancelled,           // the sign-in was called off (by the user, or the session went away)
    };

    explicit WebAuthenticationSessionError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace nuvlo::auth
