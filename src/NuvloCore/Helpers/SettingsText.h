#pragma once

// The text form in which a user-defaults key keeps a value that is not a plain text or number:
// an optional of any JSON-coded value, or a map of texts, as JSON text. Include in source files
// only (it pulls in the coders).

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "NuvloCore/Coding/JSONCoding.h"

namespace nuvlo::core {

template <class T>
struct SettingsText;

// A present value is its JSON text (a text value in quote marks), an absent one "null"; "{}"
// when it cannot be encoded. Reading gives nothing for text that does not decode and for null.
template <class T>
struct SettingsText<std::optional<T>> {
    static std::string rawValue(const std::optional<T>& value) {
        try {
            return coding::encodeJSON(value);
        } catch (const coding::EncodingError&) {
            return "{}";
        }
    }
    static std::optional<T> fromRawValue(std::string_view text) {
        try {
            return coding::decodeJSON<std::optional<T>>(text);
        } catch (const coding::DecodingError&) {
            return std::nullopt;
        }
    }
};

// The compact JSON object of the map; "[:]" when it cannot be encoded, which reads back as
// nothing. Reading gives nothing for text that is not an object of texts.
template <>
struct SettingsText<std::map<std::string, std::string>> {
    using Map = std::map<std::string, std::string>;
    static std::string rawValue(const Map& value) {
        try {
            return coding::encodeJSON(value);
        } catch (const coding::EncodingError&) {
            return "[:]";
        }
    }
    static std::optional<Map> fromRawValue(std::string_view text) {
        try {
            return coding::decodeJSON<Map>(text);
        } catch (const coding::DecodingError&) {
            return std::nullopt;
        }
    }
};

}  // namespace nuvlo::core