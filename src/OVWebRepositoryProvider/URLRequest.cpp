/*
 * Turns a request into log text in two steps: description() puts placeholder words where parts are
 * missing, and logDescription() masks the result and prints it as JSON. description() masks
 * nothing itself, so what it returns can still hold credentials.
 */
#include "OVWebRepositoryProvider/URLRequest.h"

#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include "OVWebRepositoryProvider/BodyText.h"
#include "OVWebRepositoryProvider/PrettyJSON.h"
#include "NuvloRuntime/Redaction.h"

namespace orvane::web {

namespace json = boost::json;

URLRequest::Description URLRequest::description() const {
    Description description;
    description.method = method.empty() ? "Unknown" : method;
    description.href = url.empty() ? "Unknown" : url;
    description.headers = headers;
    // Only an absent body gives "Never"; a body that is present but empty is valid UTF-8 and stays
    // an empty string.
    if (!body) {
        description.body = "Never";
    } else if (isValidUTF8(*body)) {
        description.body = *body;
    } else {
        description.body = "serialize error";
    }
    return description;
}

std::string logDescription(const URLRequest& request) {
    try {
        const URLRequest::Description description = request.description();
        json::object headers;
        for (const auto& [name, value] : description.headers) {
            headers.emplace(name, nuvlo::runtime::redactHeader(name, value));
        }
        json::object object;
        object.emplace("method", description.method);
        object.emplace("href", nuvlo::runtime::redactURL(description.href));
        object.emplace("headers", std::move(headers));
        // Requiring a body here keeps "Never" visible for a request that carries credentials but
        // sends none.
        const bool secretBody = request.carriesCredentials && request.body;
        object.emplace("body", secretBody ? std::string("<redacted>") : nuvlo::runtime::redactText(description.body));
        return prettyJSON(object);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace orvane::web
