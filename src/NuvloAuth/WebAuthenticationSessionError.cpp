/*
 * Gives each way a browser sign-in can fail its English message. The constructor passes that text
 * to std::runtime_error, which keeps its own copy, and stores the kind for callers to branch on.
 */
#include "NuvloAuth/WebAuthenticationSessionError.h"

namespace nuvlo::auth {

namespace {

const char* describe(WebAuthenticationSessionError::Kind kind) {
    using Kind = WebAuthenticationSessionError::Kind;
    switch (kind) {
        case Kind::superseded: return "The sign-in was replaced by a newer sign-in.";
        case Kind::timedOut: return "The sign-in was not completed in the browser in time.";
        case Kind::browserUnavailable: return "The web browser could not be opened for the sign-in.";
        case Kind::cancelled: return "The sign-in was cancelled.";
    }
    // Reached only by a value outside the enumerators.
    return "The sign-in failed.";
}

}  // namespace

WebAuthenticationSessionError::WebAuthenticationSessionError(Kind kind) : std::runtime_error(describe(kind)), kind_(kind) {}

}  // namespace nuvlo::auth
