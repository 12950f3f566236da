#pragma once

#include <boost/json/fwd.hpp>

#include <string>
#include <string_view>

namespace nuvlo::core::coding {

// Parses JSON text. Invalid text, and nesting beyond what decoding accepts, is a DecodingError
// (dataCorrupted, empty path).
boost::json::value parseJSON(std::string_view text);
// The same, with the value's memory taken from `storage` (a scratch arena for a value that is
// decoded and dropped, for instance).
boost::json::value parseJSON(std::string_view text, boost::json::storage_ptr storage);

// Compact JSON text: keys in their stored order, integers as integers, doubles in their shortest
// round-trip form ("0.1", "1e+300"); a whole double below 2^53 in magnitude is written as an
// integer ("1700000000", not "1.7e+09").
std::string serializeJSON(const boost::json::value& value);
void appendJSON(std::string& out, const boost::json::value& value);
// A string as JSON text, quoted and escaped as appendJSON writes it.
void appendJSONString(std::string& out, std::string_view text);

}  // namespace nuvlo::core::coding
