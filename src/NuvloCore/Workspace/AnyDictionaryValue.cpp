/*
 * Decodes a JSON value into the first variant alternative that fits, and encodes the held
 * alternative as a bare value. Decoding chooses by JSON kind and recurses through the members of
 * objects. A misfit travels up as an empty optional, and the public decode turns that into an
 * error.
 */
#include "NuvloCore/Workspace/AnyDictionaryValue.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::coding {

namespace {

// Declared ahead because it and the two map decoders call each other.
std::optional<AnyDictionaryValue> tryDecode(const ValueReader& reader);

// True for an empty array as well, so [] decodes as Strings. A mixed array such as ["a", 1] fits
// no shape by itself, but is accepted as a member of a DicArray, where each element is decoded
// separately.
bool isArrayOfStrings(const boost::json::value& value) {
    const auto* elements = value.if_array();
    if (elements == nullptr) return false;
    for (const auto& element : *elements) {
        if (!element.is_string()) return false;
    }
    return true;
}

// A map whose every value is an array of untyped values.
std::optional<AnyDictionaryValue::DicArray> tryDecodeDicArray(const ValueReader& reader) {
    const auto& members = reader.object();
    // Checking all members before decoding any turns a mixed map away early and leaves it to
    // tryDecodeDictionary. An empty object passes and becomes an empty DicArray.
    for (const auto& member : members) {
        if (!member.value().is_array()) return std::nullopt;
    }
    AnyDictionaryValue::DicArray result;
    for (const auto& member : members) {
        const std::string_view key(member.key().data(), member.key().size());
        const ValueReader list = reader.child(key, member.value());
        const auto& elements = member.value().get_array();
        std::vector<AnyDictionaryValue> values;
        values.reserve(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            auto element = tryDecode(list.child(i, elements[i]));
            // One element without a shape rejects the whole map, so no partial result gets out.
            if (!element) return std::nullopt;
            values.push_back(std::move(*element));
        }
        result.insert_or_assign(std::string(key), std::move(values));
    }
    return result;
}

std::optional<AnyDictionaryValue::Dictinoary> tryDecodeDictionary(const ValueReader& reader) {
    AnyDictionaryValue::Dictinoary result;
    for (const auto& member : reader.object()) {
        const std::string_view key(member.key().data(), member.key().size());
        auto value = tryDecode(reader.child(key, member.value()));
        if (!value) return std::nullopt;
        result.insert_or_assign(std::string(key), std::move(*value));
    }
    return result;
}

// The shapes in their fixed order; nothing when none fits. Too deep a nesting makes the nested
// value fit no shape, like any other failed attempt.
std::optional<AnyDictionaryValue> tryDecode(const ValueReader& reader) {
    const auto& json = reader.json();
    if (isArrayOfStrings(json)) return AnyDictionaryValue{Coder<AnyDictionaryValue::Strings>::decode(reader)};
    if (json.is_string()) return AnyDictionaryValue{std::string(reader.string())};
    if (json.is_number()) {
        // The integer reading goes first so that whole numbers are kept as int64. Its
        // DecodingError only moves on to double; a second one means no shape fits.
        try {
            return AnyDictionaryValue{reader.int64()};
        } catch (const DecodingError&) {
        }
        try {
            return AnyDictionaryValue{reader.number()};
        } catch (const DecodingError&) {
            return std::nullopt;
        }
    }
    if (json.is_bool()) return AnyDictionaryValue{reader.boolean()};
    if (json.is_object()) {
        try {
            // The narrower shape has to come first, since a map of string lists fits both. {"a":
            // ["x"]} becomes a DicArray, while {"a": ["x"], "b": true} fails the array check and
            // becomes a Dictinoary holding Strings and a bool.
            if (auto lists = tryDecodeDicArray(reader)) return AnyDictionaryValue{std::move(*lists)};
            if (auto dictionary = tryDecodeDictionary(reader)) return AnyDictionaryValue{std::move(*dictionary)};
        } catch (const DecodingError&) {
            // Only the nesting limit throws here.
        }
        return std::nullopt;
    }
    if (json.is_null()) return AnyDictionaryValue{};
    return std::nullopt;
}

}  // namespace

// A misfit at any depth empties the whole result, so the error is raised on the reader of the
// outermost value, not on the nested one that caused it.
AnyDictionaryValue Coder<AnyDictionaryValue>::decode(const ValueReader& reader) {
    if (auto value = tryDecode(reader)) return std::move(*value);
    reader.fail(DecodingErrorKind::typeMismatch, "[AnyDictionaryValue] Type is not matched");
}

boost::json::value Coder<AnyDictionaryValue>::encode(const AnyDictionaryValue& value) {
    return encodeBareAlternative<AnyDictionaryValue::Null>(value.value);
}

}  // namespace nuvlo::core::coding
