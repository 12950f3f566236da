#pragma once

// The workspace repository of the tests: the local service, every log option on.

#include <functional>

#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "OVWebRepositoryProvider/ServiceSupport.h"

namespace nuvlo::testing {

// A user the local service seeds.
inline constexpr const char* kAliceEmail = "alice@nuvlo.test";
inline constexpr const char* kAlicePassword = "alice-local-password";

inline NuvloWebRepository localRepository(std::function<void()> unauthorized = [] {}) {
    return NuvloWebRepository(web::URLSession::shared(), serviceURL(),
                              {web::LogOption::request, web::LogOption::response, web::LogOption::data,
                               web::LogOption::error},
                              std::move(unauthorized));
}

}  // namespace nuvlo::testing
