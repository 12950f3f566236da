/*
 * Models the choices offered by a select field, linked to that field by its ID. Decoding goes from
 * the outer record through its list to each option, whose colour has a hand-written coder instead
 * of the general enum handling. That coder and a direct lookup share one table of colour names,
 * but only the coder replaces an unknown name with gray.
 */
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// The choices of one select field.
struct FieldOptions {
    struct FieldOptionInfo {
        // Decoding takes any unfamiliar colour name as gray (see its coder).
        enum class FieldOptionColor { red, green, yellow, blue, orange, pink, purple, gray };

        // Identifies the choice apart from its visible value, so relabelling a choice need not
        // change its ID.
        std::string fieldOptionID;
        std::string value;
        FieldOptionColor color = FieldOptionColor::gray;

        const std::string& id() const noexcept { return fieldOptionID; }

        static constexpr auto codingFields() {
            using namespace coding;
            // The gray fallback concerns unfamiliar names only; the "color" key itself is still
            // marked required.
            return std::tuple{required("fieldOptionId", &FieldOptionInfo::fieldOptionID),
                              required("color", &FieldOptionInfo::color), required("value", &FieldOptionInfo::value)};
        }
        bool operator==(const FieldOptionInfo&) const = default;
    };

    std::string fieldID;
    // Filled from the key "fieldOptionInfo". Order counts in equality: the same choices in another
    // sequence make the records unequal.
    std::vector<FieldOptionInfo> options;

    const std::string& id() const noexcept { return fieldID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("fieldId", &FieldOptions::fieldID),
                          required("fieldOptionInfo", &FieldOptions::options)};
    }
    bool operator==(const FieldOptions&) const = default;
};

}  // namespace nuvlo::core
// The declared texts serve construction from a wire value, which knows no fallback.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::FieldOptions::FieldOptionInfo::FieldOptionColor> {
    using T = nuvlo::core::FieldOptions::FieldOptionInfo::FieldOptionColor;
    static constexpr std::string_view typeName = "FieldOptionColor";
    // The coder's rawValue() searches these rows from the top, so each colour must have one to be
    // writable.
    static constexpr std::array cases{
        std::pair{T::red, std::string_view("red")},       std::pair{T::green, std::string_view("green")},
        std::pair{T::yellow, std::string_view("yellow")}, std::pair{T::blue, std::string_view("blue")},
        std::pair{T::orange, std::string_view("orange")}, std::pair{T::pink, std::string_view("pink")},
        std::pair{T::purple, std::string_view("purple")}, std::pair{T::gray, std::string_view("gray")}};
};

// Replaces the general coder for this one enum. It must be declared before any use that would
// instantiate the general one, hence its place ahead of the record's coder declaration.
template <>
struct nuvlo::core::coding::Coder<nuvlo::core::FieldOptions::FieldOptionInfo::FieldOptionColor> {
    using Color = nuvlo::core::FieldOptions::FieldOptionInfo::FieldOptionColor;
    static Color decode(const ValueReader& reader);
    static boost::json::value encode(Color value);
    // The view points into the string literals of the table, so it stays valid for the whole run.
    static std::string_view rawValue(Color value);
};

NUVLO_DECLARE_CODER(nuvlo::core::FieldOptions);
NUVLO_STD_HASH(nuvlo::core::FieldOptions);
NUVLO_STD_HASH(nuvlo::core::FieldOptions::FieldOptionInfo);
