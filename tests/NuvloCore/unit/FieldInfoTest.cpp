/*
 * Checks the JSON form of field descriptions and of select options: round trips, enum spellings,
 * error kinds and the paths errors point to. Two valid sample texts serve as the base, and most
 * variants are made by editing or removing a key, so an expected error can be traced to that one
 * change. Unknown enum texts are handled in two ways: a field type or bar colour fails the decode,
 * while an option colour falls back to gray.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Workspace/FieldOptions.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::FieldInfo;
using nuvlo::core::FieldOptions;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;
using nuvlo::core::coding::enumFromRawValue;
using nuvlo::core::coding::rawValue;

using FieldType = FieldInfo::FieldType;
using Color = FieldOptions::FieldOptionInfo::FieldOptionColor;

// Keys stand in the order the encoder writes them, because encoded text is compared with texts
// derived from this one. A reordered key would fail those comparisons.
constexpr std::string_view kField =
    R"({"fieldId":"f1","name":"Due","display":true,"type":"date","icon":"calendar","required":false,)"
    R"("extraData":{"dateFormat":1,"timeFormat":2,"numberLayout":3,"numberLayoutBarColor":"green",)"
    R"("numberLayoutWithNumber":true}})";

// The member fieldInfoRequired travels under the shorter key "required".
TEST(FieldInfo, RoundTripsUnderTheRequiredKey) {
    expectRoundTrip<FieldInfo>(kField);
    const auto field = decodeJSON<FieldInfo>(kField);
    EXPECT_EQ(field.id(), "f1");
    EXPECT_FALSE(field.fieldInfoRequired);
    EXPECT_TRUE(decodeJSON<FieldInfo>(edited(kField, {{"required", "true"}})).fieldInfoRequired);

    // Optional parts left out of the input are also left out of the output, not written as null.
    // An explicit null is accepted on input and reads the same as an absent key.
    const auto bare = decodeJSON<FieldInfo>(without(kField, {"icon", "extraData"}));
    EXPECT_FALSE(bare.icon || bare.extraData);
    EXPECT_EQ(encodeJSON(bare), without(kField, {"icon", "extraData"}));
    EXPECT_FALSE(decodeJSON<FieldInfo>(edited(kField, {{"extraData", "null"}})).extraData);
}

// The spellings follow no single style: createAt is camel case while create_by is snake case, so a
// name cannot be derived by rule and each one is listed. Every row is checked from enum to text,
// from text to enum, and through a full FieldInfo decode.
TEST(FieldInfo, FieldTypesUseTheirMixedWireStyles) {
    const std::pair<FieldType, const char*> cases[] = {
        {FieldType::title, "title"},           {FieldType::createAt, "createAt"},
        {FieldType::updateAt, "updateAt"},     {FieldType::progress, "progress"},
        {FieldType::createBy, "create_by"},    {FieldType::createOn, "create_on"},
        {FieldType::lastEditBy, "last_edit_by"}, {FieldType::lastEditOn, "last_edit_on"},
        {FieldType::text, "text"},             {FieldType::number, "number"},
        {FieldType::date, "date"},             {FieldType::singleSelect, "single_select"},
        {FieldType::multiSelect, "multi_select"}, {FieldType::people, "people"},
        {FieldType::url, "url"},               {FieldType::checkbox, "checkbox"},
        {FieldType::relation, "relation"},     {FieldType::placeholder, "placeholder"},
    };
    for (const auto& [type, text] : cases) {
        EXPECT_EQ(rawValue(type), text);
        EXPECT_EQ(enumFromRawValue<FieldType>(text), type);
        // The replacement is JSON text, so a string value needs its own quotes.
        EXPECT_EQ(decodeJSON<FieldInfo>(edited(kField, {{"type", '"' + std::string(text) + '"'}})).type, type);
    }
    EXPECT_FALSE(enumFromRawValue<FieldType>("createBy"));
}

// The kinds separate the causes: an absent key is keyNotFound, null for a required key is
// valueNotFound, the wrong JSON type is typeMismatch, and a right type with an unusable value,
// such as an unknown enum text or 1.5 for an integer, is dataCorrupted. The readOrder row holds
// two errors at once, so the one reported shows which key is read first.
TEST(FieldInfo, DecodeFailures) {
    expectDecodeFailures<FieldInfo>({
        {"missingRequired", without(kField, {"required"}), keyNotFound, "required"},
        {"nullRequired", edited(kField, {{"required", "null"}}), valueNotFound, "required"},
        {"camelCaseCreateBy", edited(kField, {{"type", R"("createBy")"}}), dataCorrupted, "type"},
        {"unknownBarColor", edited(kField, {{"extraData.numberLayoutBarColor", R"("red")"}}), dataCorrupted,
         "extraData.numberLayoutBarColor"},
        {"fractionalDateFormat", edited(kField, {{"extraData.dateFormat", "1.5"}}), dataCorrupted,
         "extraData.dateFormat"},
        {"iconOfWrongType", edited(kField, {{"icon", "1"}}), typeMismatch, "icon"},
        // "required" is read before "extraData".
        {"readOrder", without(edited(kField, {{"extraData.dateFormat", R"("x")"}}), {"required"}), keyNotFound,
         "required"},
    });
}

// {} differs from an absent key: the optional is filled with an ExtraData whose members are all
// unset, and it is written back as {}.
TEST(FieldInfo, EmptyExtraDataAndEquality) {
    const auto empty = decodeJSON<FieldInfo>(edited(kField, {{"extraData", "{}"}}));
    ASSERT_TRUE(empty.extraData);
    EXPECT_EQ(*empty.extraData, FieldInfo::ExtraData{});
    EXPECT_EQ(encodeJSON(empty), edited(kField, {{"extraData", "{}"}}));
    // A null bar colour counts as unset and leaves extraData present, whereas the unknown colour
    // "red" fails the whole decode.
    EXPECT_TRUE(decodeJSON<FieldInfo>(edited(kField, {{"extraData.numberLayoutBarColor", "null"}})).extraData);

    const auto field = decodeJSON<FieldInfo>(kField);
    EXPECT_NE(field, decodeJSON<FieldInfo>(edited(kField, {{"required", "true"}})));
    EXPECT_NE(field, empty);
    EXPECT_EQ(hashOf(empty), hashOf(decodeJSON<FieldInfo>(edited(kField, {{"extraData", "{}"}}))));
}

// Select options.

constexpr std::string_view kOptions =
    R"({"fieldId":"f2","fieldOptionInfo":[{"fieldOptionId":"o1","color":"red","value":"Urgent"},)"
    R"({"fieldOptionId":"o2","color":"gray","value":"Later"}]})";

TEST(FieldOptions, RoundTripsUnderTheOptionKey) {
    expectRoundTrip<FieldOptions>(kOptions);
    const auto options = decodeJSON<FieldOptions>(kOptions);
    EXPECT_EQ(options.id(), "f2");
    // Stops the test on a wrong size, since the next lines index the list.
    ASSERT_EQ(options.options.size(), 2u);
    EXPECT_EQ(options.options[0].id(), "o1");
    EXPECT_EQ(options.options[0].color, Color::red);
    EXPECT_TRUE(decodeJSON<FieldOptions>(R"({"fieldId":"f","fieldOptionInfo":[]})").options.empty());
}

// The fallback belongs to decoding alone; enumFromRawValue still returns nothing for the same
// text. Matching is case-sensitive, so "Red" turns gray. The original text is not kept: a decoded
// "teal" would be written back as "gray".
TEST(FieldOptions, UnfamiliarColoursDecodeAsGrayButConstructNothing) {
    for (const char* text : {"Red", "teal", ""}) {
        EXPECT_EQ(decodeJSON<Color>('"' + std::string(text) + '"'), Color::gray) << text;
        EXPECT_FALSE(enumFromRawValue<Color>(text)) << text;
    }
    for (const auto& [color, text] : {std::pair{Color::red, "red"}, std::pair{Color::green, "green"},
                                      std::pair{Color::yellow, "yellow"}, std::pair{Color::blue, "blue"},
                                      std::pair{Color::orange, "orange"}, std::pair{Color::pink, "pink"},
                                      std::pair{Color::purple, "purple"}, std::pair{Color::gray, "gray"}}) {
        // For gray this check would also pass through the fallback; the two checks below are what
        // tie its spelling.
        EXPECT_EQ(decodeJSON<Color>('"' + std::string(text) + '"'), color);
        EXPECT_EQ(encodeJSON(color), '"' + std::string(text) + '"');
        EXPECT_EQ(rawValue(color), text);
    }
}

// The gray fallback covers unknown strings only: a number or null in place of the colour still
// fails. Paths include the index of the list element.
TEST(FieldOptions, DecodeFailures) {
    expectDecodeFailures<FieldOptions>({
        {"missingOptions", without(kOptions, {"fieldOptionInfo"}), keyNotFound, "fieldOptionInfo"},
        {"colourAsNumber", R"({"fieldId":"f","fieldOptionInfo":[{"fieldOptionId":"o","color":3,"value":"v"}]})",
         typeMismatch, "fieldOptionInfo[0].color"},
        {"nullColour", R"({"fieldId":"f","fieldOptionInfo":[{"fieldOptionId":"o","color":null,"value":"v"}]})",
         valueNotFound, "fieldOptionInfo[0].color"},
        {"colourReadBeforeValue", R"({"fieldId":"f","fieldOptionInfo":[{"fieldOptionId":"o","color":3}]})",
         typeMismatch, "fieldOptionInfo[0].color"},
    });
}

}  // namespace
