/*
 * Describes one database field: its identity, its type and how its values are shown. The
 * codingFields() tables connect members to JSON keys, and the EnumCases tables after the namespace
 * connect enum cases to their wire texts. FieldType is also used by filter conditions, so a change
 * to its cases or texts reaches beyond field definitions. The optional extraData carries display
 * settings, each of which may be missing on its own.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// The definition of one database field of a group (GroupData::FieldInfo).
struct FieldInfo {
    // A new case also needs a row in the EnumCases table below, which holds the wire text for each
    // case.
    enum class FieldType {
        title,
        createAt,
        updateAt,
        progress,
        createBy,
        createOn,
        lastEditBy,
        lastEditOn,
        text,
        number,
        date,
        singleSelect,
        multiSelect,
        people,
        url,
        checkbox,
        relation,
        placeholder,
    };

    // Presentation settings of date, time and number fields.
    struct ExtraData {
        // A single case for now in both the enum and its table; another colour has to be added to
        // both.
        enum class NumberLayoutBarColor { green };

        // The three formats are kept as the integers received, with no range check or meaning
        // attached here.
        std::optional<std::int64_t> dateFormat;
        std::optional<std::int64_t> timeFormat;
        std::optional<std::int64_t> numberLayout;
        std::optional<NumberLayoutBarColor> numberLayoutBarColor;
        std::optional<bool> numberLayoutWithNumber;

        // Every key is optional, so an empty object gives an ExtraData with all members unset.
        // That is not equal to a FieldInfo whose extraData is itself absent.
        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("dateFormat", &ExtraData::dateFormat),
                              optional("timeFormat", &ExtraData::timeFormat),
                              optional("numberLayout", &ExtraData::numberLayout),
                              optional("numberLayoutBarColor", &ExtraData::numberLayoutBarColor),
                              optional("numberLayoutWithNumber", &ExtraData::numberLayoutWithNumber)};
        }
        bool operator==(const ExtraData&) const = default;
    };

    std::string fieldID;
    std::string name;
    bool display = false;
    // The initial value only gives a default-constructed object a defined state; the key is marked
    // required for decoding.
    FieldType type = FieldType::text;
    std::optional<std::string> icon;
    std::optional<ExtraData> extraData;
    // Stored under the key "required". A member of that plain name would hide coding::required
    // inside codingFields(), because class scope is searched before names brought in by the using
    // directive.
    bool fieldInfoRequired = false;

    const std::string& id() const noexcept { return fieldID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("fieldId", &FieldInfo::fieldID),     required("name", &FieldInfo::name),
                          required("display", &FieldInfo::display),     required("type", &FieldInfo::type),
                          optional("icon", &FieldInfo::icon),           required("required", &FieldInfo::fieldInfoRequired),
                          optional("extraData", &FieldInfo::extraData)};
    }
    // Covers the display settings as well as the ID, so two copies of one field with different
    // icons are unequal.
    bool operator==(const FieldInfo&) const = default;
};

}  // namespace nuvlo::core
// The wire texts follow two styles and cannot be derived from the case names: createAt is
// "createAt", but createBy is "create_by" and singleSelect is "single_select". Copy the exact text
// when adding a row.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::FieldInfo::FieldType> {
    using T = nuvlo::core::FieldInfo::FieldType;
    static constexpr std::string_view typeName = "FieldType";
    // The array takes its length from the rows, so no count needs updating, but the compiler does
    // not notice a case that has no row.
    static constexpr std::array cases{
        std::pair{T::title, std::string_view("title")},
        std::pair{T::createAt, std::string_view("createAt")},
        std::pair{T::updateAt, std::string_view("updateAt")},
        std::pair{T::progress, std::string_view("progress")},
        std::pair{T::createBy, std::string_view("create_by")},
        std::pair{T::createOn, std::string_view("create_on")},
        std::pair{T::lastEditBy, std::string_view("last_edit_by")},
        std::pair{T::lastEditOn, std::string_view("last_edit_on")},
        std::pair{T::text, std::string_view("text")},
        std::pair{T::number, std::string_view("number")},
        std::pair{T::date, std::string_view("date")},
        std::pair{T::singleSelect, std::string_view("single_select")},
        std::pair{T::multiSelect, std::string_view("multi_select")},
        std::pair{T::people, std::string_view("people")},
        std::pair{T::url, std::string_view("url")},
        std::pair{T::checkbox, std::string_view("checkbox")},
        std::pair{T::relation, std::string_view("relation")},
        std::pair{T::placeholder, std::string_view("placeholder")},
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::FieldInfo::ExtraData::NumberLayoutBarColor> {
    using T = nuvlo::core::FieldInfo::ExtraData::NumberLayoutBarColor;
    static constexpr std::string_view typeName = "NumberLayoutBarColor";
    static constexpr std::array cases{std::pair{T::green, std::string_view("green")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::FieldInfo);
NUVLO_STD_HASH(nuvlo::core::FieldInfo);
