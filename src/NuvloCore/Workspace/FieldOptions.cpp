/*
 * Reads and writes option colours by way of the EnumCases table, with gray standing in for names
 * it lacks.
 */
#include "NuvloCore/Workspace/FieldOptions.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

using Color = FieldOptions::FieldOptionInfo::FieldOptionColor;

Color Coder<Color>::decode(const ValueReader& reader) {
    // The original name is not kept: "teal" becomes gray and is later written as "gray".
    return enumFromRawValue<Color>(reader.string()).value_or(Color::gray);
}

boost::json::value Coder<Color>::encode(Color value) { return boost::json::string(rawValue(value)); }

std::string_view Coder<Color>::rawValue(Color value) {
    for (const auto& [candidate, name] : EnumCases<Color>::cases) {
        if (candidate == value) return name;
    }
    // Reached only by a value with no table row.
    throw EncodingError("Enumeration value without a text form.");
}

}  // namespace nuvlo::core::coding
