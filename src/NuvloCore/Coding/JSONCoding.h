#pragma once

// Entry points of the wire-coding layer: JSON text or a JSON value to a model and back.

#include <boost/json/monotonic_resource.hpp>

#include <string>
#include <string_view>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Coding/EventDecoder.h"
#include "NuvloCore/Coding/JSONText.h"

namespace nuvlo::core::coding {

template <class T>
T decodeValue(const boost::json::value& value) {
    return Coder<T>::decode(ValueReader(value));
}

// Throws DecodingError.
//
// Values whose coders take parser events are decoded straight from the text first; only when
// that fails is the text parsed into a tree and decoded again, for the exact error and coding
// path.
template <class T>
T decodeJSON(std::string_view text) {
    if constexpr (decodesFromEvents<T>()) {
        T value{};
        if (decodeFromEvents(text, value)) return value;
    }
    // The parsed tree only lives while it is decoded: one arena, freed at once.
    boost::json::monotonic_resource scratch;
    return decodeValue<T>(parseJSON(text, &scratch));
}

// Throws EncodingError.
template <class T>
std::string encodeJSON(const T& value) {
    std::string out;
    writeJSON(out, value);
    return out;
}

}  // namespace nuvlo::core::coding
