/*
 * Hands out temporary keys from a cache and gets new ones when the cache is empty or close to
 * expiry. credentials() tries cached_ first, then joins the fetch in pending_, and otherwise
 * starts one itself and wakes those who joined. This state has no lock, so calls must not run on
 * several threads at once.
 */
#include "NuvloAWS/Credentials/CognitoCredentialsProvider.h"

#include <coroutine>
#include <vector>

#include "NuvloAWS/Credentials/CognitoIdentityClient.h"
#include "NuvloAWS/Credentials/CognitoIdentityError.h"

namespace nuvlo::aws {

// One fetch under way: callers that arrive meanwhile wait for its outcome.
struct CognitoCredentialsProvider::PendingFetch {
    // Either this or `error` is filled before complete() runs.
    std::optional<AWSCredentials> credentials;
    std::exception_ptr error;
    bool done = false;
    std::vector<std::coroutine_handle<>> waiters;

    void complete() {
        done = true;
        // The list is taken out before resuming, since a resumed caller runs inside this loop and
        // must not change the vector being walked.
        for (auto waiter : std::exchange(waiters, {})) waiter.resume();
    }

    struct Awaiter {
        // Shared ownership keeps the outcome readable after the provider has let go of pending_.
        std::shared_ptr<PendingFetch> fetch;
        bool await_ready() const noexcept { return fetch->done; }
        void await_suspend(std::coroutine_handle<> handle) { fetch->waiters.push_back(handle); }
        AWSCredentials await_resume() const {
            if (fetch->error) std::rethrow_exception(fetch->error);
            return *fetch->credentials;
        }
    };
};

CognitoCredentialsProvider::CognitoCredentialsProvider(std::shared_ptr<CognitoIdentityClient> identity,
                                                       std::string identityPoolID, runtime::Clock& clock,
                                                       runtime::Duration refreshMargin)
    : identity_(std::move(identity)),
      identityPoolID_(std::move(identityPoolID)),
      clock_(clock),
      refreshMargin_(refreshMargin) {}

CognitoCredentialsProvider::~CognitoCredentialsProvider() = default;

// With the default margin of five minutes, keys that expire at 12:00 stop being fresh at about
// 11:55.
bool CognitoCredentialsProvider::isFresh(const AWSCredentials& credentials) const {
    const double margin = std::chrono::duration<double>(refreshMargin_).count();
    return !credentials.expiresBefore(clock_.currentDate().addingSeconds(margin));
}

// Drops only the keys: the identity ID stays, and a fetch already under way still fills the cache.
void CognitoCredentialsProvider::invalidate() { cached_.reset(); }

QCoro::Task<AWSCredentials> CognitoCredentialsProvider::credentials() {
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    if (cached_ && isFresh(*cached_)) co_return AWSCredentials(*cached_);
    if (pending_) {
        PendingFetch::Awaiter outcome{pending_};  // named: see S3Client::putObject
        co_return co_await outcome;
    }

    // Set before the first suspension, so callers arriving during the fetch find it. The local
    // copy keeps it alive once pending_ is reset.
    const auto pending = pending_ = std::make_shared<PendingFetch>();
    try {
        pending->credentials = co_await fetch();
        cached_ = pending->credentials;
    } catch (...) {
        pending->error = std::current_exception();
    }
    // Cleared before the waiters run: one that calls credentials() again after a failure then
    // starts a new fetch instead of getting the old error back.
    pending_.reset();
    pending->complete();
    if (pending->error) std::rethrow_exception(pending->error);
    co_return AWSCredentials(*pending->credentials);
}

QCoro::Task<AWSCredentials> CognitoCredentialsProvider::fetch() {
    if (!identityID_) identityID_ = co_await identity_->getID(identityPoolID_);
    try {
        co_return co_await identity_->getCredentialsForIdentity(*identityID_);
    } catch (const CognitoIdentityError& error) {
        // Other errors go to the caller. The second try stands after the handler because co_await
        // is not allowed inside a catch block.
        if (error.type() != "ResourceNotFoundException") throw;
    }
    // The pool no longer knows the identity (it was deleted or the pool reset): start afresh.
    identityID_.reset();
    // If this fails, identityID_ stays empty and the next fetch asks for a new identity again.
    identityID_ = co_await identity_->getID(identityPoolID_);
    co_return co_await identity_->getCredentialsForIdentity(*identityID_);
}

}  // namespace nuvlo::aws
