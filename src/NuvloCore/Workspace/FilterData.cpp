/*
 * Converts a filter value between its variant and bare JSON, telling the two alternatives apart by
 * JSON shape alone.
 */
#include "NuvloCore/Workspace/FilterData.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

using FilterDataValue = FilterData::FilterDataValue;

// A string, else an array of strings; null fits neither.
FilterDataValue Coder<FilterDataValue>::decode(const ValueReader& reader) {
    const auto& json = reader.json();
    if (json.is_string()) return {std::string(reader.string())};
    if (json.is_array()) {
        // A DecodingError from an element is dropped, so the caller gets the single mismatch
        // below.
        try {
            return {Coder<std::vector<std::string>>::decode(reader)};
        } catch (const DecodingError&) {
        }
    }
    reader.fail(DecodingErrorKind::typeMismatch, "[FilterDataValue] Type is not matched");
}

boost::json::value Coder<FilterDataValue>::encode(const FilterDataValue& value) {
    // The decayed payload type selects the coder; no tag is written.
    return std::visit([](const auto& payload) { return Coder<std::decay_t<decltype(payload)>>::encode(payload); },
                      value.value);
}

}  // namespace nuvlo::core::coding
