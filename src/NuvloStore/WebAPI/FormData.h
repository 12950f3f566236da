#pragma once

// Two things the workspace endpoint table adds to requests: the multipart body of a form
// payload and the common query of every request.

#include <cstdint>
#include <string>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloStore/WebAPI/AccountPayloads.h"

namespace boost::json {
class object;
}

namespace nuvlo::store {

// The multipart/form-data body of a form: one part per field of its JSON form ("boundary" and
// "data" never), strings as they are, booleans as "true"/"false", other values as empty parts,
// then the closing boundary. Never fails.
std::string multipartBody(const PasswordLoginPayload& form);
std::string multipartBody(const SignupPayload::ValidateForm& form);
std::string multipartBody(const SignupPayload::SignupForm& form);
std::string multipartBody(const boost::json::object& fields, const std::string& boundary);

// Added to every request of the workspace API: when the request was made and the API version
// the client speaks.
struct NuvloWebAPIQuery {
    std::int64_t version = currentMilliseconds();  // milliseconds since 1970, truncated
    std::int64_t apiVersion = 2;

    static std::int64_t currentMilliseconds();

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("version", &NuvloWebAPIQuery::version),
                          required("apiVersion", &NuvloWebAPIQuery::apiVersion)};
    }
};

}  // namespace nuvlo::store