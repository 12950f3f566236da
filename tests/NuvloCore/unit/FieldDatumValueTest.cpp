/*
 * Pins how two loosely typed JSON values, FieldDatumValue and AnyDictionaryValue, choose a case
 * from the shape of the text and what they write back. Tables pair a JSON text with the expected
 * value or the expected error. Decoded results are compared with ==, so the equality tests further
 * down also support the tables above them. The two types accept different shapes: booleans and
 * objects fit only AnyDictionaryValue, lists of relations only FieldDatumValue. The last test
 * carries a decoded AnyDictionaryValue on into a typed record.
 */
#include <gtest/gtest.h>

#include <map>

#include "NuvloCore/Workspace/AnyDictionaryValue.h"
#include "NuvloCore/Workspace/AnyDictionaryValueDecoding.h"
#include "NuvloCore/Workspace/FieldDatumValue.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::AnyDictionaryValue;
using nuvlo::core::FieldDatumValue;
using nuvlo::core::RelationData;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using Strings = std::vector<std::string>;

// The C++ type of the argument picks the case, which is why callers spell out std::int64_t{5} or
// std::string("5").
FieldDatumValue datum(FieldDatumValue::Value value) { return {std::move(value)}; }
AnyDictionaryValue any(AnyDictionaryValue::Value value) { return {std::move(value)}; }

// Integers win over doubles, so 5.0 becomes the integer 5, while 18446744073709551615 exceeds the
// int64 maximum 9223372036854775807 and falls through to double. An empty array fits both list
// cases and lands in the string list.
TEST(FieldDatumValue, ShapesAreTriedInOrder) {
    const std::pair<const char*, FieldDatumValue> cases[] = {
        {"5", datum(std::int64_t{5})},
        {"5.0", datum(std::int64_t{5})},
        {"-9223372036854775808", datum(std::int64_t{INT64_MIN})},
        {"5.5", datum(5.5)},
        {"18446744073709551615", datum(18446744073709551615.0)},
        {"1e30", datum(1e30)},
        {R"("5")", datum(std::string("5"))},
        {R"(["a","b"])", datum(Strings{"a", "b"})},
        {"[]", datum(Strings{})},
        {R"([{"title":"T","nuvloId":"N"}])", datum(FieldDatumValue::Relations{RelationData{"T", "N", std::nullopt}})},
        {R"([{"title":"T","nuvloId":"N","userDefinedTitle":"U"}])",
         datum(FieldDatumValue::Relations{RelationData{"T", "N", "U"}})},
        {"null", FieldDatumValue{}},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(decodeJSON<FieldDatumValue>(json), expected) << json;
    }
}

// Each failed attempt is swallowed and replaced by one mismatch at the value's own position. 1e400
// lands here too, because the largest double is about 1.8e308 and no later case can take a number.
TEST(FieldDatumValue, ValuesFittingNoShapeFailWithOneMismatch) {
    const std::string text = "Wrong type for FieldDatumValue";
    expectDecodeFailures<FieldDatumValue>({
        {"boolean", "true", typeMismatch, "", text},
        {"object", R"({"title":"T","nuvloId":"N"})", typeMismatch, "", text},
        {"mixedArray", R"(["a",1])", typeMismatch, "", text},
        // The relation's own key-not-found error is dropped.
        {"relationWithoutId", R"([{"title":"T"}])", typeMismatch, "", text},
        {"relationWithBadTitle", R"([{"title":1,"nuvloId":"N"}])", typeMismatch, "", text},
        {"beyondDoubleRange", "1e400", typeMismatch, "", text},
    });
    // The failure names where the value sits.
    expectDecodeFailure<std::map<std::string, FieldDatumValue>>(
        {"inMap", R"({"f1":1,"f2":false})", typeMismatch, "f2", text});
}

// No case tag is written, so these texts come back unchanged. A text such as 5.0 would not,
// because it decodes to the integer 5 and its spelling is lost.
TEST(FieldDatumValue, EncodesTheBareValue) {
    for (const char* json : {"5", "5.5", R"("x")", R"(["a","b"])", "[]", R"([{"title":"T","nuvloId":"N"}])", "null"}) {
        EXPECT_EQ(encodeJSON(decodeJSON<FieldDatumValue>(json)), json);
    }
    // A null inside a map stays an entry holding the null case; at("f1") would throw if the key
    // had been dropped.
    const auto map = decodeJSON<std::map<std::string, FieldDatumValue>>(R"({"f1":null,"f2":3})");
    EXPECT_TRUE(map.at("f1").isNull());
    EXPECT_EQ(encodeJSON(map), R"({"f1":null,"f2":3})");
}

TEST(FieldDatumValue, EqualityAndHashFollowCaseThenPayload) {
    EXPECT_NE(datum(std::int64_t{5}), datum(5.0));
    EXPECT_NE(datum(Strings{}), datum(FieldDatumValue::Relations{}));
    EXPECT_EQ(datum(0.0), datum(-0.0));
    // Equal values must hash alike. 0.0 and -0.0 compare equal but differ in the sign bit, so
    // hashing the raw bytes would break this.
    EXPECT_EQ(hashOf(datum(0.0)), hashOf(datum(-0.0)));
    EXPECT_EQ(hashOf(decodeJSON<FieldDatumValue>(R"([{"title":"T","nuvloId":"N"}])")),
              hashOf(datum(FieldDatumValue::Relations{RelationData{"T", "N", std::nullopt}})));
    EXPECT_NE(hashOf(datum(Strings{"a"})), hashOf(datum(std::string("a"))));
}

// An object is tried as a map of arrays before a map of single values. {} has no entry that could
// object, so it becomes the empty map of arrays; {"a":1,"b":null} fails that shape and becomes a
// map of values. Arrays under a key may mix types, as in [1,"x"], although a bare array must hold
// only strings.
TEST(AnyDictionaryValue, ShapesAreTriedInOrder) {
    using D = AnyDictionaryValue::Dictinoary;
    using L = AnyDictionaryValue::DicArray;
    const std::pair<const char*, AnyDictionaryValue> cases[] = {
        {"true", any(true)},
        {"7", any(std::int64_t{7})},
        {"7.25", any(7.25)},
        {R"("s")", any(std::string("s"))},
        {"[]", any(Strings{})},
        {R"(["a"])", any(Strings{"a"})},
        {"{}", any(L{})},
        {R"({"a":[1,"x"]})", any(L{{"a", {any(std::int64_t{1}), any(std::string("x"))}}})},
        {R"({"a":[{"b":[]}],"c":[]})", any(L{{"a", {any(L{{"b", {}}})}}, {"c", {}}})},
        {R"({"a":1,"b":null})", any(D{{"a", any(std::int64_t{1})}, {"b", AnyDictionaryValue{}}})},
        {R"({"a":{"b":["x"]},"c":false})", any(D{{"a", any(L{{"b", {any(std::string("x"))}}})}, {"c", any(false)}})},
        {"null", AnyDictionaryValue{}},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(decodeJSON<AnyDictionaryValue>(json), expected) << json;
    }
}

// The error path stays empty however deep the bad leaf sits. In deepFailure, [[1]] fits neither
// object shape, so "c" fails, then "b", then "a", and only the outermost mismatch is reported.
TEST(AnyDictionaryValue, ValuesFittingNoShapeFailWithOneMismatch) {
    const std::string text = "[AnyDictionaryValue] Type is not matched";
    expectDecodeFailures<AnyDictionaryValue>({
        {"numberArray", "[1,2]", typeMismatch, "", text},
        {"nestedArray", R"([["a"]])", typeMismatch, "", text},
        // Not all arrays, and an array of numbers is no value by itself.
        {"mixedMap", R"({"a":[1,2],"b":"x"})", typeMismatch, "", text},
        {"beyondDoubleRange", R"({"a":[-1e400]})", typeMismatch, "", text},
        {"deepFailure", R"({"a":{"b":{"c":[[1]]}}})", typeMismatch, "", text},
    });
    // The surrounding std::map is an ordinary container, so its key does appear in the path.
    expectDecodeFailure<std::map<std::string, AnyDictionaryValue>>(
        {"inMap", R"({"ok":1,"bad":[1]})", typeMismatch, "bad", text});
}

TEST(AnyDictionaryValue, NestingBeyondTheDecoderLimitFailsCleanly) {
    // Builds depth objects around the number 1: nested(2) gives {"a":{"a":1}}.
    const auto nested = [](int depth) {
        std::string json;
        for (int i = 0; i < depth; ++i) json += R"({"a":)";
        json += "1";
        for (int i = 0; i < depth; ++i) json += "}";
        return json;
    };
    EXPECT_NO_THROW(decodeJSON<AnyDictionaryValue>(nested(nuvlo::core::coding::kMaxNestingDepth - 1)));
    // Going past the limit surfaces as the usual type mismatch at the root.
    expectDecodeFailure<AnyDictionaryValue>({"tooDeep", nested(nuvlo::core::coding::kMaxNestingDepth + 1), typeMismatch, ""});
}

// The written JSON does not record which map case it came from, so the reader's order of attempts
// decides, and a map of values can come back as a map of arrays.
TEST(AnyDictionaryValue, DecodingDoesNotAlwaysInvertEncoding) {
    using D = AnyDictionaryValue::Dictinoary;
    using L = AnyDictionaryValue::DicArray;
    const auto lists = any(D{{"a", any(Strings{"x"})}, {"n", AnyDictionaryValue{}}});
    EXPECT_EQ(encodeJSON(lists), R"({"a":["x"],"n":null})");
    // Written as {"a":["x"]}. Since its only entry is an array, it reads back as a map of arrays
    // whose element is the single string "x", no longer a string list.
    const auto stringLists = any(D{{"a", any(Strings{"x"})}});
    EXPECT_EQ(decodeJSON<AnyDictionaryValue>(encodeJSON(stringLists)), any(L{{"a", {any(std::string("x"))}}}));
    EXPECT_EQ(decodeJSON<AnyDictionaryValue>(encodeJSON(any(D{}))), any(L{}));
    EXPECT_EQ(encodeJSON(any(L{{"a", {any(true), AnyDictionaryValue{}}}})), R"({"a":[true,null]})");
}

TEST(AnyDictionaryValue, EqualityAndHash) {
    // The same entries in a different key order must give equal values and equal hashes.
    const auto first = decodeJSON<AnyDictionaryValue>(R"({"b":2,"a":{"c":"x"}})");
    const auto second = decodeJSON<AnyDictionaryValue>(R"({"a":{"c":"x"},"b":2})");
    EXPECT_EQ(first, second);
    EXPECT_EQ(hashOf(first), hashOf(second));
    EXPECT_NE(first, decodeJSON<AnyDictionaryValue>(R"({"a":{"c":"x"},"b":2.5})"));
    EXPECT_NE(any(true), any(std::int64_t{1}));
    EXPECT_NE(hashOf(any(Strings{})), hashOf(AnyDictionaryValue{}));
}

// The decoded value serves as the input of a second, typed decode. The number 86400 is read as
// seconds since 1970, exactly one day after the epoch.
TEST(AnyDictionaryValue, DecodesAsARecordWithTheSystemDateRule) {
    const auto value = decodeJSON<AnyDictionaryValue>(
        R"({"name":"Ada","role":"Guest","status":"Normal","avatarUrl":"u","memberId":"m9","createAt":86400})");
    const auto member = nuvlo::core::decodeAs<nuvlo::core::MemberData>(value);
    EXPECT_EQ(member.memberID, "m9");
    EXPECT_EQ(member.role, nuvlo::core::MemberData::Role::guest);
    EXPECT_EQ(member.createAt->secondsSince1970(), 86400);
    // A bare string has no keys to read, so the conversion throws rather than returning a partly
    // filled record.
    EXPECT_THROW(nuvlo::core::decodeAs<nuvlo::core::MemberData>(any(std::string("x"))), DecodingError);
}

}  // namespace
