#pragma once

// Conversions between values, JSON objects and JSON text, on the wire-coding layer. Include in
// source files only (it pulls in the coders).

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::core {

// Options of re-serialised JSON text.
enum class JSONWritingOptions : unsigned {
    none = 0,
    prettyPrinted = 1,  // two-space indentation, "key" : value, empty containers as "{\n\n}"
    sortedKeys = 2,     // object keys in byte order
};
constexpr JSONWritingOptions operator|(JSONWritingOptions a, JSONWritingOptions b) {
    return static_cast<JSONWritingOptions>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool has(JSONWritingOptions options, JSONWritingOptions option) {
    return (static_cast<unsigned>(options) & static_cast<unsigned>(option)) != 0;
}

std::string serializeJSON(const boost::json::value& value, JSONWritingOptions options);

// Every character that may not stand in a link's query percent-encoded (UTF-8, upper-case hex).
std::string percentEncodedForQuery(std::string_view text);

// The JSON object a value encodes to; an empty object when encoding fails or gives no object.
template <class T>
boost::json::object dictionary(const T& value) {
    try {
        boost::json::value encoded = coding::Coder<T>::encode(value);
        if (encoded.is_object()) return std::move(encoded.get_object());
    } catch (const coding::EncodingError&) {
    }
    return {};
}

// The value under `key` in dictionary(value).
template <class T>
std::optional<boost::json::value> jsonValue(const T& value, std::string_view key) {
    const boost::json::object object = dictionary(value);
    if (const auto* found = object.if_contains(key)) return *found;
    return std::nullopt;
}

// The value's JSON text: the encoder's own compact output when useEncoderOutput is true (the
// writing options are then ignored), else re-serialised with `options`; percent-encoded for a
// query when asked. Throws coding::EncodingError.
template <class T>
std::string jsonString(const T& value, bool percentEncoded = false, JSONWritingOptions options = JSONWritingOptions::none,
                       bool useEncoderOutput = true) {
    const boost::json::value encoded = coding::Coder<T>::encode(value);
    std::string text = useEncoderOutput ? coding::serializeJSON(encoded) : serializeJSON(encoded, options);
    return percentEncoded ? percentEncodedForQuery(text) : text;
}

// The JSON object the text holds; nothing for invalid JSON or another top-level value.
std::optional<boost::json::object> jsonDictionary(std::string_view text);

// The decoded value, or nothing after handing the decoding error to `onError` (when given).
// Dates are seconds since 1970.
template <class T>
std::optional<T> decodeJSON(std::string_view text, const std::function<void(const coding::DecodingError&)>& onError) {
    try {
        return coding::decodeJSON<T>(text);
    } catch (const coding::DecodingError& error) {
        if (onError) onError(error);
        return std::nullopt;
    }
}

// A map encoded to JSON and decoded as T. Throws the encoder's and the decoder's errors.
template <class T, class Map>
T reencoded(const Map& map) {
    return coding::decodeValue<T>(coding::Coder<Map>::encode(map));
}

// A JSON object decoded as T; nothing when that fails.
template <class T>
std::optional<T> decoded(const boost::json::object& map) {
    try {
        return coding::decodeValue<T>(boost::json::value(map));
    } catch (const coding::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace nuvlo::core