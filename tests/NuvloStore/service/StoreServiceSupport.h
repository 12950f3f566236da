#pragma once

// The workspace repository of the tests: the local service, every log option on.

#include <functional>

#include "NuvloStore/Services.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/TestSession.h"
#include "support/LocalService.h"

namespace nuvlo::testing {

// A user the local service seeds.
inline constexpr const char* kAliceEmail = "alice@nuvlo.test";
inline constexpr const char* kAlicePassword = "alice-local-password";

// The services of a service test: the tests' session (which trusts the local service), the rest
// as the application makes them.
inline store::Services localServices() {
    store::Services given;
    given.urlSession = testSession();
    return store::makeServices(std::move(given));
}

inline store::NuvloWebRepository localRepository(const store::Services& services,
                                                 std::function<void()> unauthorized = [] {}) {
    return store::NuvloWebRepository(services.urlSession, services.authMiddleware, serviceURL(),
                              {orvane::web::LogOption::request, orvane::web::LogOption::response, orvane::web::LogOption::data,
                               orvane::web::LogOption::error},
                              std::move(unauthorized));
}

}  // namespace nuvlo::testing
