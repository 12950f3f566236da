/*
 * Computes the back-off before a retry and decides which errors deserve one; withRetries() asks
 * isRetryable() first and delayBeforeRetry() only after that.
 */
#include "NuvloAWS/Client/RetryPolicy.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "NuvloAWS/Credentials/CognitoIdentityError.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"
#include "NuvloAWS/S3/S3Error.h"

namespace nuvlo::aws {

namespace {

double randomJitter() {
    // One engine per thread, seeded once, so concurrent callers need no lock.
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

}  // namespace

runtime::Duration RetryPolicy::delayBeforeRetry(int retry) const {
    // With the default durations retry 3 has a ceiling of 1000 * 2^2 = 4000, and retry 6 is cut
    // from 32000 to 20000. Working in double keeps a large retry number from overflowing before
    // the cap applies.
    const double ceiling = std::min(static_cast<double>(maxDelay.count()),
                                    static_cast<double>(baseDelay.count()) * std::pow(2.0, std::max(0, retry - 1)));
    // A supplied jitter of 1.5 counts as 1.0, so the wait cannot pass the ceiling.
    const double factor = std::clamp(jitter ? jitter() : randomJitter(), 0.0, 1.0);
    return runtime::Duration(static_cast<runtime::Duration::rep>(ceiling * factor));
}

bool RetryPolicy::isRetryable(const std::exception_ptr& error) {
    // Each error of the client knows whether a repeat may succeed; any other error is final.
    try {
        std::rethrow_exception(error);
    } catch (const HTTPTransportError& transport) {
        return transport.retryable();
    } catch (const S3Error& s3) {
        return s3.retryable();
    } catch (const CognitoIdentityError& cognito) {
        return cognito.retryable();
    } catch (...) {
        return false;
    }
}

}  // namespace nuvlo::aws
