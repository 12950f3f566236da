#pragma once

#include <optional>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {

// The signed-in user with the bearer token; its JSON is the keychain item of the signed-in user.
// It holds a secret: it has no text form, and nothing may log or print it.
struct UserInfo {
    struct UserData {
        std::string id;
        std::string name;
        std::optional<std::string> email;
        std::string avatarURL;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("id", &UserData::id), optional("email", &UserData::email),
                              required("avatarUrl", &UserData::avatarURL), required("nickname", &UserData::name)};
        }
        bool operator==(const UserData&) const = default;
    };

    UserData user;
    std::optional<std::string> token;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("user", &UserInfo::user), optional("token", &UserInfo::token)};
    }
    bool operator==(const UserInfo&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::UserInfo);
