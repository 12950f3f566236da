#pragma once

// The browser half of a sign-in on a Linux desktop. The sign-in page opens in the user's own
// browser; the page ends by sending the browser to "<scheme>://callback?token=...", which the
// desktop hands to a new start of this program, which forwards it to the running instance, which
// offers it here. Because any web page can open such a URL, a callback is taken only
//   - while a sign-in started here is pending, and only once,
//   - within the time limit (a sign-in nobody finishes ends with timedOut then),
//   - with the pending sign-in's scheme, on the address "<scheme>://callback", and
//   - with exactly one `state` query item equal to the random one this session added to the
//     sign-in address (the service echoes it).
// Everything else is dropped and logged without its secrets, cut short and paced. Main thread.

#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloAuth/BrowserLauncher.h"
#include "NuvloRuntime/Clock.h"
#include "NuvloRuntime/DumpRateLimiter.h"

namespace nuvlo::auth {

class WebAuthenticationSession {
public:
    // Exactly one of the two is set: the callback URL, or the error (a
    // WebAuthenticationSessionError). Called on a later turn of the event loop, never from
    // within start() or handleCallback().
    using Completion = std::function<void(std::optional<std::string> callbackURL, std::exception_ptr error)>;

    static constexpr std::chrono::minutes kDefaultTimeLimit{10};

    WebAuthenticationSession(BrowserLauncher launcher, runtime::Clock& clock,
                             runtime::Duration timeLimit = kDefaultTimeLimit);
    // A sign-in still pending ends with `cancelled`.
    ~WebAuthenticationSession();
    WebAuthenticationSession(const WebAuthenticationSession&) = delete;
    WebAuthenticationSession& operator=(const WebAuthenticationSession&) = delete;

    // Opens `url`, with a fresh `state` query item added, in the browser and waits for a callback
    // URL with `callbackScheme` (a valid URL scheme; compared without regard to case). A sign-in
    // still pending ends with `superseded`.
    void start(const QUrl& url, const std::string& callbackScheme, Completion completion);

    // Offers a URL the program was handed. True when it completed the pending sign-in; false
    // when it was dropped.
    bool handleCallback(std::string_view url);

    bool isPending() const noexcept { return pending_ != nullptr; }

    // The user called the pending sign-in off: it ends with `cancelled`, and a callback that
    // arrives for it later is dropped like any other. Nothing when no sign-in is pending.
    void cancel();

private:
    struct Pending;

    // The browser of the launch `launch` names reported that it could not open the page: the
    // sign-in that launched it ends with browserUnavailable, when it is still the pending one.
    void browserFailed(const std::shared_ptr<const int>& launch);
    void finish(std::unique_ptr<Pending> pending, std::optional<std::string> url, std::exception_ptr error);
    void expire();
    void drop(std::string_view url, const char* reason);

    BrowserLauncher launcher_;
    runtime::Clock& clock_;
    runtime::Duration timeLimit_;
    std::unique_ptr<Pending> pending_;
    runtime::DumpRateLimiter drops_;
};

}  // namespace nuvlo::auth
