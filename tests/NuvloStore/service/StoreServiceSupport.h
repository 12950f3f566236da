#pragma once

// The workspace repository of the tests: the local service, every log option on.

#include <functional>

#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/ServiceSupport.h"

namespace nuvlo::testing {

// A user the local service seeds.
inline constexpr const char* kAliceEmail = "alice@nuvlo.test";
inline constexpr const char* kAlicePassword = "alice-local-password";

inline store::NuvloWebRepository localRepository(std::function<void()> unauthorized = [] {}) {
    return store::NuvloWebRepository(orvane::web::URLSession::shared(), serviceURL(),
                              {orvane::web::LogOption::request, orvane::web::LogOption::response, orvane::web::LogOption::data,
                               orvane::web::LogOption::error},
                              std::move(unauthorized));
}

}  // namespace nuvlo::testing
