/*
 * Turns an account form into the bytes of a multipart/form-data body. The public overloads for the
 * form types share one template, which encodes the form to a JSON object and hands it, with the
 * form's own boundary, to the two-argument multipartBody that writes the parts. The millisecond
 * clock behind the common query is read here too.
 */
#include "NuvloStore/WebAPI/FormData.h"

#include <boost/json/object.hpp>

#include <chrono>

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::store {

namespace json = boost::json;

std::string multipartBody(const json::object& fields, const std::string& boundary) {
    std::string body;
    for (const auto& field : fields) {
        if (field.key() == "boundary" || field.key() == "data") continue;
        // The leading line break ends the value of the part before, so values are written bare.
        // With boundary B and no fields, the body is just --B-- between two line breaks.
        body += "\r\n--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"";
        body += field.key();
        body += "\"\r\n\r\n";
        if (field.value().is_string()) {
            body += field.value().get_string();
        } else if (field.value().is_bool()) {
            body += field.value().get_bool() ? "true" : "false";
        }
    }
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

namespace {

template <class Form>
std::string formBody(const Form& form) {
    json::object fields;
    try {
        json::value encoded = core::coding::Coder<Form>::encode(form);
        if (encoded.is_object()) fields = std::move(encoded.get_object());
    } catch (const core::coding::EncodingError&) {
        // A form that does not encode sends no fields.
    }
    return multipartBody(fields, form.boundary);
}

}  // namespace

// The template is local to this file, so a further form type needs its own overload here and in
// the header.
std::string multipartBody(const PasswordLoginPayload& form) { return formBody(form); }
std::string multipartBody(const SignupPayload::ValidateForm& form) { return formBody(form); }
std::string multipartBody(const SignupPayload::SignupForm& form) { return formBody(form); }

std::int64_t NuvloWebAPIQuery::currentMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace nuvlo::store
