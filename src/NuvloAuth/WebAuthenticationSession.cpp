#include "NuvloAuth/WebAuthenticationSession.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QRandomGenerator>

#include <spdlog/logger.h>

#include <array>
#include <cstdint>

#include "NuvloAuth/URLQueryItems.h"
#include "NuvloAuth/WebAuthenticationSessionError.h"
#include "NuvloRuntime/DumpRateLimiter.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"

namespace nuvlo::auth {

namespace {

const std::shared_ptr<spdlog::logger>& log() {
    static const auto logger = runtime::logger("WebAuthenticationSession");
    return logger;
}

// 128 random bits as 32 hexadecimal digits: unguessable by the page that would forge a callback.
std::string newState() {
    std::array<std::uint32_t, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), static_cast<qsizetype>(words.size()));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string state;
    for (const std::uint32_t word : words) {
        for (int shift = 28; shift >= 0; shift -= 4) state += kDigits[(word >> shift) & 0xF];
    }
    return state;
}

QUrl withState(const QUrl& url, const std::string& state) {
    // The query is extended as encoded text, so what the caller encoded stays as it was.
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty()) query += QLatin1Char('&');
    query += QStringLiteral("state=") + QString::fromStdString(state);
    QUrl result = url;
    result.setQuery(query, QUrl::StrictMode);
    return result;
}

// Compares every byte whatever the first difference, so the time taken tells a forger nothing
// of how much of a guessed state was right.
bool equalInConstantTime(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// "<scheme>://callback", with no user, port, path other than "/", or other host: the address the
// sign-in page sends the browser to, and nothing a page could dress up as it.
bool isCallbackAddress(std::string_view url) {
    const std::size_t colon = url.find(':');
    std::string_view rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    static constexpr std::string_view kHost = "//callback";
    if (rest.size() < kHost.size()) return false;
    for (std::size_t i = 0; i < kHost.size(); ++i) {
        char c = rest[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kHost[i]) return false;
    }
    const std::string_view path = rest.substr(kHost.size());
    return path.empty() || path == "/";
}

// Enough of a dropped callback to tell which address it was; its query is a page's to fill.
constexpr std::size_t kShownCallbackLength = 256;

}  // namespace

// Any page the user has open may send callbacks, as many and as long as it likes: a drop is
// told with the link cut short, a few times, then once a minute with a count of the rest.
void WebAuthenticationSession::drop(std::string_view url, const char* reason) {
    const auto heldBack = drops_.admit();
    if (!heldBack) return;
    // Redacted whole before the cut, so the cut never shows the start of a secret as harmless.
    log()->warn("Dropped a sign-in callback ({}): {}", reason,
                runtime::DumpRateLimiter::shown(runtime::redactURL(url), *heldBack, kShownCallbackLength));
}

struct WebAuthenticationSession::Pending {
    std::string scheme;  // lowercase
    std::string state;
    runtime::Clock::TimePoint deadline;
    Completion completion;
    runtime::TimerHandle timer;
    // Held by this sign-in alone; its browser launch's failure report holds it weakly, so the
    // report of an earlier launch (a sign-in cancelled or replaced while its opener still ran)
    // finds it gone and never ends a later sign-in.
    std::shared_ptr<const int> launch = std::make_shared<const int>(0);
};

WebAuthenticationSession::WebAuthenticationSession(BrowserLauncher launcher, runtime::Clock& clock,
                                                   runtime::Duration timeLimit)
    : launcher_(std::move(launcher)),
      clock_(clock),
      timeLimit_(timeLimit),
      drops_(clock, [](int heldBack) {
          log()->warn("Dropped sign-in callbacks {}", runtime::DumpRateLimiter::heldBackText(heldBack, "drops"));
      }) {}

WebAuthenticationSession::~WebAuthenticationSession() {
    if (pending_) {
        finish(std::move(pending_), std::nullopt,
               std::make_exception_ptr(WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::cancelled)));
    }
}

void WebAuthenticationSession::start(const QUrl& url, const std::string& callbackScheme, Completion completion) {
    std::unique_ptr<Pending> previous = std::move(pending_);

    auto pending = std::make_unique<Pending>();
    pending->scheme = urlScheme(callbackScheme + ":").value_or(std::string());
    pending->state = newState();
    pending->deadline = clock_.now() + timeLimit_;
    pending->completion = std::move(completion);
    pending->timer = clock_.schedule(timeLimit_, [this] { expire(); });
    const QUrl address = withState(url, pending->state);
    const std::weak_ptr<const int> launch = pending->launch;
    pending_ = std::move(pending);

    if (previous) {
        log()->info("A new sign-in replaces the one still pending");
        finish(std::move(previous), std::nullopt,
               std::make_exception_ptr(WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::superseded)));
    }
    auto failed = [this, launch] {
        // Alive only while its sign-in is: then that sign-in is this session's pending one.
        if (const auto held = launch.lock()) browserFailed(held);
    };
    if (!launcher_ || !launcher_(address, std::move(failed))) {
        // A launcher that reported the failure already has ended the sign-in.
        if (!pending_ || pending_->launch != launch.lock()) return;
        log()->error("The browser could not be opened for the sign-in");
        finish(std::move(pending_), std::nullopt,
               std::make_exception_ptr(
                   WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::browserUnavailable)));
    }
}

bool WebAuthenticationSession::handleCallback(std::string_view url) {
    const auto scheme = urlScheme(url);
    if (!scheme) {
        drop(url, "not a URL");
        return false;
    }
    if (!pending_) {
        drop(url, "no sign-in is pending");
        return false;
    }
    if (*scheme != pending_->scheme) {
        drop(url, "another scheme than the pending sign-in's");
        return false;
    }
    if (clock_.now() >= pending_->deadline) {
        drop(url, "the sign-in has timed out");
        expire();
        return false;
    }
    const auto items = urlQueryItems(url);
    if (!items) {
        drop(url, "its query cannot be read");
        return false;
    }
    if (!isCallbackAddress(url)) {
        drop(url, "not the sign-in callback address");
        return false;
    }
    // Exactly one `state`, in the query, and it must be this sign-in's: without it any page the
    // user has open could sign the program into the page's own account. Left pending when
    // refused, so such a page cannot end the user's sign-in either.
    const URLQueryItem* state = nullptr;
    int stateCount = 0;
    for (const auto& item : *items) {
        if (item.name == "state") {
            state = &item;
            ++stateCount;
        }
    }
    if (stateCount != 1 || !state->value || !equalInConstantTime(*state->value, pending_->state)) {
        drop(url, "its state is not the pending sign-in's");
        return false;
    }
    finish(std::move(pending_), std::string(url), nullptr);
    return true;
}

void WebAuthenticationSession::browserFailed(const std::shared_ptr<const int>& launch) {
    if (!pending_ || pending_->launch != launch) return;
    log()->error("The browser could not open the sign-in page");
    finish(std::move(pending_), std::nullopt,
           std::make_exception_ptr(WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::browserUnavailable)));
}

void WebAuthenticationSession::cancel() {
    if (!pending_) return;
    log()->info("The pending sign-in was cancelled");
    finish(std::move(pending_), std::nullopt,
           std::make_exception_ptr(WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::cancelled)));
}

void WebAuthenticationSession::expire() {
    if (!pending_) return;
    log()->error("The sign-in timed out without a callback");
    finish(std::move(pending_), std::nullopt,
           std::make_exception_ptr(WebAuthenticationSessionError(WebAuthenticationSessionError::Kind::timedOut)));
}

void WebAuthenticationSession::finish(std::unique_ptr<Pending> pending, std::optional<std::string> url,
                                      std::exception_ptr error) {
    pending->timer.cancel();
    // Later, so a completion that starts another sign-in never runs inside this one's bookkeeping.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [completion = std::move(pending->completion), url = std::move(url), error]() mutable {
            completion(std::move(url), error);
        },
        Qt::QueuedConnection);
}

}  // namespace nuvlo::auth
