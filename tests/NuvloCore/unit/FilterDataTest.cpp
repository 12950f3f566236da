/*
 * Checks the JSON form of filter conditions, their operators and sort keys with a cursor. Values
 * that may take several types are told apart by JSON shape alone, and each such type reports a
 * misfit with its own message. The treatment of null differs by key and is pinned here: a filter's
 * value must be present but may be null, while a sort's fieldId may be missing and is then written
 * as null.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/FilterData.h"
#include "NuvloCore/Workspace/NextQuerySort.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::FieldDatumValue;
using nuvlo::core::FilterData;
using nuvlo::core::FilterLogicalOperator;
using nuvlo::core::FilterOperator;
using nuvlo::core::NextQuerySort;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;
using nuvlo::core::coding::enumFromRawValue;
using nuvlo::core::coding::rawValue;

using Strings = std::vector<std::string>;

// Holds a null value and no operatorId, with keys in the encoder's order, since the encoded result
// is compared with it letter for letter.
constexpr std::string_view kCheckedCondition = R"({"type":"checkbox","value":null,"fieldId":"f1","operator":"isChecked"})";

// Null is a real case of the value, not a sign of absence, so the key is written back. An absent
// operatorId is simply omitted.
TEST(FilterData, NullValueIsItsOwnCaseAndWrittenBack) {
    const auto condition = decodeJSON<FilterData>(kCheckedCondition);
    EXPECT_TRUE(condition.value.isNull());
    EXPECT_FALSE(condition.operatorID);
    EXPECT_EQ(condition.filterOperator, FilterOperator::isChecked);
    EXPECT_EQ(encodeJSON(condition), kCheckedCondition);
    expectRoundTrip<FilterData>(
        R"({"type":"multi_select","value":["a","b"],"fieldId":"f2","operator":"contains","operatorId":"op7"})");
}

// Leaving out "value" fails even though null is allowed there. When the value fits no shape, its
// own message is kept and the path gains the key "value".
TEST(FilterData, DecodeFailures) {
    expectDecodeFailures<FilterData>({
        {"missingValue", without(kCheckedCondition, {"value"}), keyNotFound, "value"},
        {"lowerCaseMiddleLetter", edited(kCheckedCondition, {{"operator", R"("isUnchecked")"}}), dataCorrupted,
         "operator"},
        {"unknownOperator", edited(kCheckedCondition, {{"operator", R"("equals")"}}), dataCorrupted, "operator"},
        {"unknownFieldType", edited(kCheckedCondition, {{"type", R"("bool")"}}), dataCorrupted, "type"},
        {"valueFittingNoShape", edited(kCheckedCondition, {{"value", "{}"}}), typeMismatch, "value",
         "Wrong type for FieldDatumValue"},
        {"operatorIdOfWrongType", edited(kCheckedCondition, {{"operatorId", "1"}}), typeMismatch, "operatorId"},
        // "value" is read before "fieldId".
        {"readOrder", without(edited(kCheckedCondition, {{"value", "true"}}), {"fieldId"}), typeMismatch, "value"},
    });
}

// The table is checked in both directions, so a typo on either side shows up.
TEST(FilterData, OperatorsMatchLetterForLetter) {
    const std::pair<FilterOperator, const char*> operators[] = {
        {FilterOperator::contains, "contains"},   {FilterOperator::gt, "gt"},
        {FilterOperator::eq, "eq"},               {FilterOperator::neq, "neq"},
        {FilterOperator::lt, "lt"},               {FilterOperator::gte, "gte"},
        {FilterOperator::lte, "lte"},             {FilterOperator::inRange, "inRange"},
        {FilterOperator::notInRange, "notInRange"}, {FilterOperator::isNull, "isNull"},
        {FilterOperator::isNotNull, "isNotNull"}, {FilterOperator::notContains, "notContains"},
        {FilterOperator::startsWith, "startsWith"}, {FilterOperator::endsWith, "endsWith"},
        {FilterOperator::isChecked, "isChecked"}, {FilterOperator::isUnChecked, "isUnChecked"},
    };
    for (const auto& [op, text] : operators) {
        EXPECT_EQ(rawValue(op), text);
        EXPECT_EQ(enumFromRawValue<FilterOperator>(text), op);
    }
    // The wire text has a capital C in isUnChecked; the more usual spelling must not match.
    EXPECT_FALSE(enumFromRawValue<FilterOperator>("isUnchecked"));

    // The enumerators end in an underscore because and and or are reserved words in C++. The wire
    // form is upper case, and lower case is rejected.
    EXPECT_EQ(decodeJSON<FilterLogicalOperator>(R"("AND")"), FilterLogicalOperator::and_);
    EXPECT_EQ(decodeJSON<FilterLogicalOperator>(R"("OR")"), FilterLogicalOperator::or_);
    EXPECT_EQ(encodeJSON(FilterLogicalOperator::and_), R"("AND")");
    expectDecodeFailure<FilterLogicalOperator>({"lowerCase", R"("and")", dataCorrupted, ""});
}

// Narrower than FieldDatumValue: numbers and null have no case here and fail.
TEST(FilterData, FilterDataValueIsAStringOrAListOfStrings) {
    using Value = FilterData::FilterDataValue;
    EXPECT_EQ(decodeJSON<Value>(R"("x")"), Value{std::string("x")});
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(decodeJSON<Value>(R"(["a","b"])"), (Value{Strings{"a", "b"}}));
    EXPECT_EQ(decodeJSON<Value>("[]"), Value{Strings{}});
    EXPECT_EQ(encodeJSON(Value{Strings{"a"}}), R"(["a"])");
    EXPECT_EQ(encodeJSON(Value{std::string("x")}), R"("x")");
    const std::string text = "[FilterDataValue] Type is not matched";
    expectDecodeFailures<Value>({
        {"number", "3", typeMismatch, "", text},
        {"mixedArray", R"(["a",1])", typeMismatch, "", text},
        {"null", "null", typeMismatch, "", text},
    });
}

TEST(FilterData, EqualityAndHash) {
    const auto condition = decodeJSON<FilterData>(kCheckedCondition);
    EXPECT_EQ(hashOf(condition), hashOf(decodeJSON<FilterData>(kCheckedCondition)));
    // Setting operatorId adds a key the sample lacks, so an unset and a set id compare unequal.
    EXPECT_NE(condition, decodeJSON<FilterData>(edited(kCheckedCondition, {{"operatorId", R"("x")"}})));
    // The empty string and null are different values.
    EXPECT_NE(condition, decodeJSON<FilterData>(edited(kCheckedCondition, {{"value", R"("")"}})));
}

// Sort keys.

TEST(NextQuerySort, WritesAnAbsentFieldIDAsNull) {
    // The two optional members are written differently when unset: fieldId appears as null, next
    // is left out.
    const auto sort = decodeJSON<NextQuerySort>(R"({"type":"create_on","isDescent":true})");
    EXPECT_FALSE(sort.fieldID || sort.next);
    EXPECT_EQ(encodeJSON(sort), R"({"type":"create_on","fieldId":null,"isDescent":true})");
    expectRoundTrip<NextQuerySort>(R"({"type":"create_on","fieldId":"f1","isDescent":false,"next":"abc"})");
    expectRoundTrip<NextQuerySort>(R"({"type":"create_on","fieldId":null,"isDescent":false,"next":42})");
    // A null cursor reads as no cursor, so it would not be written back.
    EXPECT_FALSE(decodeJSON<NextQuerySort>(R"({"type":"t","fieldId":null,"isDescent":true,"next":null})").next);
}

// Quotes decide the case: "42" stays a string and is never converted, while a bare 42 is an
// integer.
TEST(NextQuerySort, CursorValueIsAStringBeforeAnInteger) {
    using Next = NextQuerySort::Next;
    EXPECT_EQ(decodeJSON<Next>(R"("abc")"), Next{std::string("abc")});
    EXPECT_EQ(decodeJSON<Next>("42"), Next{std::int64_t{42}});
    EXPECT_EQ(decodeJSON<Next>(R"("42")"), Next{std::string("42")});
    EXPECT_NE(Next{std::string("5")}, Next{std::int64_t{5}});
    const std::string text = "[AnyQueryStreamable.NextQuery.Sort] Type is not matched";
    // There is no double case to fall back on, so 1.5 fails, and so does 1e19, which exceeds the
    // int64 maximum of about 9.22e18.
    expectDecodeFailures<NextQuerySort>({
        {"fraction", R"({"type":"t","isDescent":true,"next":1.5})", typeMismatch, "next", text},
        {"boolean", R"({"type":"t","isDescent":true,"next":true})", typeMismatch, "next", text},
        {"array", R"({"type":"t","isDescent":true,"next":[]})", typeMismatch, "next", text},
        {"beyondInteger", R"({"type":"t","isDescent":true,"next":1e19})", typeMismatch, "next", text},
        {"missingIsDescent", R"({"type":"t"})", keyNotFound, "isDescent"},
        {"fieldIdOfWrongType", R"({"type":"t","fieldId":1,"isDescent":true})", typeMismatch, "fieldId"},
    });
}

// An empty fieldId is still a set one, so it differs from a missing one in both equality and hash.
// Missing and null give the same state.
TEST(NextQuerySort, AbsentAndEmptyFieldIDsDiffer) {
    const auto absent = decodeJSON<NextQuerySort>(R"({"type":"t","isDescent":true})");
    const auto empty = decodeJSON<NextQuerySort>(R"({"type":"t","fieldId":"","isDescent":true})");
    EXPECT_NE(absent, empty);
    EXPECT_NE(hashOf(absent), hashOf(empty));
    EXPECT_EQ(hashOf(absent), hashOf(decodeJSON<NextQuerySort>(R"({"type":"t","fieldId":null,"isDescent":true})")));
}

}  // namespace
