#include "NuvloAWS/Client/RetryPolicy.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "NuvloAWS/Credentials/CognitoIdentityError.h"
#include "NuvloAWS/HTTP/TransportError.h"
#include "NuvloAWS/S3/S3Error.h"

namespace nuvlo::aws {

namespace {

double randomJitter() {
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

bool isTransientStatus(int status) { return status == 500 || status == 502 || status == 503 || status == 504; }

}  // namespace

runtime::Duration RetryPolicy::delayBeforeRetry(int retry) const {
    const double ceiling = std::min(static_cast<double>(maxDelay.count()),
                                    static_cast<double>(baseDelay.count()) * std::pow(2.0, std::max(0, retry - 1)));
    const double factor = std::clamp(jitter ? jitter() : randomJitter(), 0.0, 1.0);
    return runtime::Duration(static_cast<runtime::Duration::rep>(ceiling * factor));
}

bool RetryPolicy::isRetryable(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const TransportError& transport) {
        switch (transport.kind()) {
            case TransportErrorKind::hostNotFound:
            case TransportErrorKind::connectFailed:
            case TransportErrorKind::timedOut:
            case TransportErrorKind::connectionClosed:
                return true;
            default:
                return false;
        }
    } catch (const S3Error& s3) {
        switch (s3.code()) {
            case S3ErrorCode::internalError:
            case S3ErrorCode::serviceUnavailable:
            case S3ErrorCode::slowDown:
            case S3ErrorCode::requestTimeout:
            case S3ErrorCode::expiredToken:  // the caller has dropped the cached credentials
                return true;
            default:
                return isTransientStatus(s3.httpStatus());
        }
    } catch (const CognitoIdentityError& cognito) {
        return isTransientStatus(cognito.httpStatus()) || cognito.type() == "TooManyRequestsException" ||
               cognito.type() == "ThrottlingException" || cognito.type() == "InternalErrorException";
    } catch (...) {
        return false;
    }
}

}  // namespace nuvlo::aws
