#pragma once

#include <boost/json/fwd.hpp>

#include <string>
#include <string_view>

#include "OVWebRepositoryProvider/APICall.h"
#include "OVWebRepositoryProvider/URLRequest.h"

namespace orvane::web {

// The request of an APICall: base URL and path joined as they are, then the path's own query
// items, the common query's and the endpoint query's, in that order (no "?" when there are
// none), the method, the call's header fields as a whole and its body. Throws
// APIError::invalidURL, NotDictionaryError, or what encoding a query object or the body throws.
URLRequest urlRequest(const APICall& call, std::string_view baseURL);

// The value as a JSON object, dates as whole seconds; NotDictionaryError for any other JSON.
boost::json::object toDictionary(const Encodable& value);

// A multipart/form-data body: one part per key of the value's JSON object, in key order, with
// the string values as content (other values give empty parts), closed by the final boundary.
std::string encodeMultipartBody(const Encodable& value, std::string_view boundary);

// How a query item writes a JSON value: strings as they are, numbers in decimal (integral ones
// without a point), booleans as 1 or 0, null, arrays and objects as compact JSON.
std::string queryValueText(const boost::json::value& value);

// One path segment made from an outside ID: everything but the unreserved characters is
// percent-encoded, so an ID can never add segments, a query or a fragment. "." and ".." have
// no encoded form that survives URL normalisation, and an empty ID would leave an empty
// segment: all three are refused with APIError::invalidURL.
std::string pathSegment(std::string_view id);

// A query name or value with everything but the unreserved characters percent-encoded.
std::string queryComponent(std::string_view text);

}  // namespace orvane::web
