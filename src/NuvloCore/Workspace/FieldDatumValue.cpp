#include "NuvloCore/Workspace/FieldDatumValue.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

namespace {

bool isArrayOfStrings(const boost::json::value& value) {
    const auto* elements = value.if_array();
    if (elements == nullptr) return false;
    for (const auto& element : *elements) {
        if (!element.is_string()) return false;
    }
    return true;
}

}  // namespace

// Shapes in their fixed order: integer, other number, string, array of strings, array of
// relation objects, null. A failed shape is dropped; only the final mismatch is reported.
FieldDatumValue Coder<FieldDatumValue>::decode(const ValueReader& reader) {
    const auto& json = reader.json();
    if (json.is_number()) {
        try {
            return {reader.int64()};
        } catch (const DecodingError&) {
        }
        try {
            return {reader.number()};
        } catch (const DecodingError&) {
        }
    }
    if (json.is_string()) return {std::string(reader.string())};
    if (isArrayOfStrings(json)) return {Coder<FieldDatumValue::Strings>::decode(reader)};
    if (json.is_array()) {
        try {
            return {Coder<FieldDatumValue::Relations>::decode(reader)};
        } catch (const DecodingError&) {
        }
    }
    if (json.is_null()) return {};
    reader.fail(DecodingErrorKind::typeMismatch, "Wrong type for FieldDatumValue");
}

boost::json::value Coder<FieldDatumValue>::encode(const FieldDatumValue& value) {
    return encodeBareAlternative<FieldDatumValue::Null>(value.value);
}

}  // namespace nuvlo::core::coding
