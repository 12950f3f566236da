#pragma once

#include <map>
#include <optional>
#include <string>

#include "OVWebRepositoryProvider/APIMethod.h"
#include "OVWebRepositoryProvider/Encodable.h"

namespace orvane::web {

using HeaderFields = std::map<std::string, std::string>;

// One endpoint request as an endpoint table describes it.
class APICall {
public:
    virtual ~APICall() = default;

    // Appended to the base URL as it is; may carry its own "?" query.
    virtual std::string path() const = 0;
    virtual APIMethod method() const = 0;
    // The complete header fields of the request; none leaves the request without fields of its own.
    virtual std::optional<HeaderFields> headers() const = 0;
    // A query object the table adds to all its requests; its items come first.
    virtual std::optional<Encodable> commonQuery() const = 0;
    // The endpoint's own query object, after the common one.
    virtual std::optional<Encodable> query() const = 0;
    // The request body, or none; throws when the payload cannot be encoded.
    virtual std::optional<std::string> body() const = 0;
    // Sign-in and sign-up requests: their bodies, and the bodies of their answers, hold
    // credentials and never reach the log.
    virtual bool carriesCredentials() const { return false; }
};

}  // namespace orvane::web
