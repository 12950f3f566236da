#pragma once

// Turning an untyped value into a record: the value is encoded back to JSON and decoded as the
// record, with the system's date rule (seconds since 1970). Errors of either step reach the
// caller unchanged (EncodingError, DecodingError).

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Workspace/AnyDictionaryValue.h"

namespace nuvlo::core {

template <class T>
T decodeAs(const AnyDictionaryValue& value) {
    return coding::decodeValue<T>(coding::Coder<AnyDictionaryValue>::encode(value));
}

}  // namespace nuvlo::core