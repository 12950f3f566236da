#pragma once

// Wrapping wire values for the request layer. Include from the source files of endpoint tables.

#include <string>
#include <utility>

#include "NuvloCore/Coding/Coder.h"
#include "OVWebRepositoryProvider/Encodable.h"

namespace orvane::web {

template <class T>
Encodable encodable(T value) {
    return Encodable([value = std::move(value)] { return nuvlo::core::coding::Coder<T>::encode(value); });
}

// The JSON body of a value: compact, dates as whole seconds since 1970.
std::string encodeBody(const Encodable& value);

template <class T>
std::string encodeBody(const T& value) {
    return encodeBody(Encodable([&value] { return nuvlo::core::coding::Coder<T>::encode(value); }));
}

}  // namespace orvane::web
