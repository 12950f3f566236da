#pragma once

#include <cstdint>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {

// The token response of the password sign-in. Holds secrets: no text form, never logged.
struct AuthData {
    std::string accessToken;
    std::string refreshToken;
    std::int64_t expiresIn = 0;
    std::string tokenType;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("access_token", &AuthData::accessToken),
                          required("refresh_token", &AuthData::refreshToken),
                          required("expires_in", &AuthData::expiresIn), required("token_type", &AuthData::tokenType)};
    }
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::AuthData);
