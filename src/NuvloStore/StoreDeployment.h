#pragma once

// Deployment data the store's clients need (build configuration; see cmake/NuvloDeployment.cmake).

#include <string_view>

namespace nuvlo::store {

// The Base64 Basic credential of the password sign-in; empty when the build has none (then
// password sign-in is off).
std::string_view passwordLoginClientCredential();

// The application's ID: the account of the signed-in user's keychain item.
std::string_view applicationID();

}  // namespace nuvlo::store