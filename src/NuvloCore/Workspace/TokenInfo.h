#pragma once

#include <cstdint>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {

// The claims of a bearer token with the token itself. Holds a secret: no text form, never logged.
struct TokenInfo {
    std::string sub;
    std::int64_t iat = 0;
    std::int64_t exp = 0;
    std::string scope;
    std::string token;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("sub", &TokenInfo::sub), required("iat", &TokenInfo::iat),
                          required("exp", &TokenInfo::exp), required("scope", &TokenInfo::scope),
                          required("token", &TokenInfo::token)};
    }
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::TokenInfo);
