#pragma once

// Request bodies of the account endpoints: password sign-in, sign-up codes, the two-step
// sign-up and profile updates. The three forms travel as multipart bodies (FormData.h).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::store {

// A payload sent as a multipart form; `boundary` separates its parts and is no field of it.
struct FormDataPayload {
    std::string boundary = core::makeUUIDString();
};

// Fixed fields are constants: the creator cannot set them, decoding keeps them whatever the JSON
// holds, encoding always writes them.
struct PasswordLoginPayload : FormDataPayload {
    static constexpr std::string_view grantType = "email_password";
    std::string email;
    std::string password;

    PasswordLoginPayload() = default;
    PasswordLoginPayload(std::string email, std::string password)
        : email(std::move(email)), password(std::move(password)) {}
};

struct SendCodePayload {
    enum class CodeType { signUp, reset, login };

    std::string email;
    CodeType type = CodeType::signUp;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("email", &SendCodePayload::email), required("type", &SendCodePayload::type)};
    }
};

struct SignupPayload {
    // Checks an e-mailed code without creating the account.
    struct ValidateForm : FormDataPayload {
        static constexpr std::string_view signupType = "email_code";
        static constexpr bool validateOnly = true;
        std::string email;
        std::string code;

        ValidateForm() = default;
        ValidateForm(std::string email, std::string code) : email(std::move(email)), code(std::move(code)) {}
    };

    // Creates the account.
    struct SignupForm : FormDataPayload {
        static constexpr std::string_view signupType = "email_code";
        std::string email;
        std::string code;
        std::string name;       // "nickname"
        std::string avatarURL;  // "avatar_url"
        std::string password;

        SignupForm() = default;
        SignupForm(std::string email, std::string code, std::string name, std::string avatarURL, std::string password)
            : email(std::move(email)),
              code(std::move(code)),
              name(std::move(name)),
              avatarURL(std::move(avatarURL)),
              password(std::move(password)) {}
    };

    // Which form a request sends; the choice itself never travels.
    std::variant<ValidateForm, SignupForm> form;

    static SignupPayload validate(ValidateForm form) { return {std::move(form)}; }
    static SignupPayload actualSignup(SignupForm form) { return {std::move(form)}; }
};

struct UpdateUserDataPayload {
    enum class UpdateMask { nickname, avatarURL };

    UpdateMask updateMask = UpdateMask::nickname;
    std::optional<std::string> avatarURL;
    std::optional<std::string> nickname;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("updateMask", &UpdateUserDataPayload::updateMask),
                          optional("avatarUrl", &UpdateUserDataPayload::avatarURL),
                          optional("nickname", &UpdateUserDataPayload::nickname)};
    }
};

}  // namespace nuvlo::store
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::SendCodePayload::CodeType> {
    using T = nuvlo::store::SendCodePayload::CodeType;
    static constexpr std::string_view typeName = "CodeType";
    static constexpr std::array cases{std::pair{T::signUp, std::string_view("signUp")},
                                      std::pair{T::reset, std::string_view("reset")},
                                      std::pair{T::login, std::string_view("login")}};
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::UpdateUserDataPayload::UpdateMask> {
    using T = nuvlo::store::UpdateUserDataPayload::UpdateMask;
    static constexpr std::string_view typeName = "UpdateMask";
    static constexpr std::array cases{std::pair{T::nickname, std::string_view("nickname")},
                                      std::pair{T::avatarURL, std::string_view("avatarUrl")}};
};

NUVLO_DECLARE_CODER(nuvlo::store::PasswordLoginPayload);
NUVLO_DECLARE_CODER(nuvlo::store::SignupPayload::ValidateForm);
NUVLO_DECLARE_CODER(nuvlo::store::SignupPayload::SignupForm);
