#include "NuvloStore/WebAPI/AccountPayloads.h"

#include "NuvloCore/Coding/Coder.h"

namespace json = boost::json;
using namespace nuvlo::store;

// The forms write their fields in the service's order, fixed ones included; reading takes only
// the fields a creator gives and starts a new boundary.

PasswordLoginPayload nuvlo::core::coding::Coder<PasswordLoginPayload>::decode(const ValueReader& reader) {
    return PasswordLoginPayload(reader.required<std::string>("email"), reader.required<std::string>("password"));
}

json::value nuvlo::core::coding::Coder<PasswordLoginPayload>::encode(const PasswordLoginPayload& value) {
    return json::object{{"email", value.email}, {"password", value.password}, {"grant_type", value.grantType}};
}

SignupPayload::ValidateForm nuvlo::core::coding::Coder<SignupPayload::ValidateForm>::decode(const ValueReader& reader) {
    return SignupPayload::ValidateForm(reader.required<std::string>("email"), reader.required<std::string>("code"));
}

json::value nuvlo::core::coding::Coder<SignupPayload::ValidateForm>::encode(const SignupPayload::ValidateForm& value) {
    return json::object{{"email", value.email},
                        {"code", value.code},
                        {"validate_only", value.validateOnly},
                        {"signup_type", value.signupType}};
}

SignupPayload::SignupForm nuvlo::core::coding::Coder<SignupPayload::SignupForm>::decode(const ValueReader& reader) {
    return SignupPayload::SignupForm(reader.required<std::string>("email"), reader.required<std::string>("code"),
                                     reader.required<std::string>("nickname"),
                                     reader.required<std::string>("avatar_url"),
                                     reader.required<std::string>("password"));
}

json::value nuvlo::core::coding::Coder<SignupPayload::SignupForm>::encode(const SignupPayload::SignupForm& value) {
    return json::object{{"email", value.email},          {"code", value.code},
                        {"signup_type", value.signupType}, {"nickname", value.name},
                        {"avatar_url", value.avatarURL},  {"password", value.password}};
}
