/*
 * Maps each sign-in error case to a fixed string literal, so what() allocates nothing and its
 * pointer stays valid.
 */
#include "NuvloAuth/SignInError.h"

namespace nuvlo::auth {

const char* SignInError::what() const noexcept {
    switch (case_) {
        case Case::invalidURL: return "SignInError.invalidURL";
        case Case::invalidResponse: return "SignInError.invalidResponse";
        case Case::missSelf: return "SignInError.missSelf";
    }
    return "SignInError";
}

}  // namespace nuvlo::auth
