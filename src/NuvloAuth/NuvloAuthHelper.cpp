#include "NuvloAuth/NuvloAuthHelper.h"

#include <QUrl>

#include <coroutine>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "NuvloAuth/SignInError.h"
#include "NuvloAuth/URLQueryItems.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloAuth/WebAuthenticationSessionError.h"
#include "NuvloCore/NuvloEnv.h"

namespace nuvlo::auth {

namespace {

std::mutex sharedMutex;
std::shared_ptr<NuvloAuthHelper> sharedHelper;

// Where the browser session's end is kept until the waiting coroutine takes it.
struct SessionOutcome {
    bool done = false;
    std::optional<std::string> callbackURL;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

// Suspends until the session has ended. Plain data, so the coroutine machinery may copy it.
struct SessionEnd {
    SessionOutcome* outcome;

    bool await_ready() const noexcept { return outcome->done; }
    void await_suspend(std::coroutine_handle<> waiter) const noexcept { outcome->waiter = waiter; }
    void await_resume() const noexcept {}
};

// A named local of the waiting coroutine: if the coroutine is destroyed while it waits, this
// goes with it, and the session's end then resumes nothing.
class WaiterRelease {
public:
    explicit WaiterRelease(std::shared_ptr<SessionOutcome> outcome) : outcome_(std::move(outcome)) {}
    WaiterRelease(const WaiterRelease&) = delete;
    WaiterRelease& operator=(const WaiterRelease&) = delete;
    ~WaiterRelease() { outcome_->waiter = nullptr; }

private:
    std::shared_ptr<SessionOutcome> outcome_;
};

bool isAddress(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

}  // namespace

NuvloAuthHelper::NuvloAuthHelper(WebAuthenticationSession& session)
    : session_(session), self_(std::make_shared<NuvloAuthHelper*>(this)) {}

NuvloAuthHelper::~NuvloAuthHelper() = default;

NuvloAuthHelper& NuvloAuthHelper::shared() {
    std::lock_guard lock(sharedMutex);
    if (!sharedHelper) throw std::logic_error("No sign-in helper has been installed (NuvloAuthHelper::setShared).");
    return *sharedHelper;
}

void NuvloAuthHelper::setShared(std::shared_ptr<NuvloAuthHelper> helper) {
    std::lock_guard lock(sharedMutex);
    sharedHelper = std::move(helper);
}

std::string NuvloAuthHelper::authorizationAddress(std::string_view scheme) {
    // Encoded, so a scheme can never add query items of its own or break the address.
    const QByteArray encoded = QUrl::toPercentEncoding(
        QString::fromUtf8(scheme.data(), static_cast<qsizetype>(scheme.size())));
    return "https://" + core::NuvloEnv::domain() + "/app/authorization?third_party=" + encoded.toStdString();
}

QCoro::Task<std::string> NuvloAuthHelper::loginViaBrowser(std::string scheme) {
    const std::string address = authorizationAddress(scheme);
    auto signIn = authenticate(address, std::move(scheme));
    co_return co_await std::move(signIn);
}

QCoro::Task<std::string> NuvloAuthHelper::authenticate(std::string urlString, std::string scheme) {
    running.set(true);
    const std::uint64_t signIn = ++latestSignIn_;
    if (!isAddress(urlString) || !isValidURLScheme(scheme)) {
        running.set(false);
        throw SignInError::invalidURL();
    }

    auto outcome = std::make_shared<SessionOutcome>();
    session_.start(QUrl(QString::fromStdString(urlString), QUrl::StrictMode), scheme,
                   [outcome](std::optional<std::string> callbackURL, std::exception_ptr error) {
                       outcome->done = true;
                       outcome->callbackURL = std::move(callbackURL);
                       outcome->error = error;
                       if (auto waiter = std::exchange(outcome->waiter, nullptr)) waiter.resume();
                   });
    const std::weak_ptr<NuvloAuthHelper*> self = self_;
    {
        const WaiterRelease release(outcome);
        co_await SessionEnd{outcome.get()};
    }

    // Nothing of the helper may be touched before it is known to still exist.
    if (self.expired()) throw SignInError::missSelf();
    if (signIn == latestSignIn_) running.set(false);
    if (outcome->error) std::rethrow_exception(outcome->error);
    if (!outcome->callbackURL) {
        throw WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::timedOut);
    }
    co_return token(*outcome->callbackURL);
}

void NuvloAuthHelper::cancel() { session_.cancel(); }

std::string NuvloAuthHelper::token(std::string_view callbackURL) {
    if (const auto items = urlQueryItems(callbackURL)) {
        const URLQueryItem* item = firstQueryItem(*items, "token");
        if (item != nullptr && item->value) return *item->value;
    }
    running.set(false);
    throw SignInError::invalidResponse();
}

}  // namespace nuvlo::auth
