/*
 * Tests the helpers built on the JSON coder: values turned into dictionaries, text and settings,
 * lists turned into keyed maps, and records loaded from resource files. Query serves as the
 * ordinary record and Unencodable as the one whose encoding fails. What differs most between the
 * helpers is how failure reaches the caller, whether as an empty result, a callback, an exception
 * or the end of the program, and the tests pin that down for each.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Helpers/EmptyData.h"
#include "NuvloCore/Helpers/Freezable.h"
#include "NuvloCore/Helpers/JSONHelpers.h"
#include "NuvloCore/Helpers/JSONResource.h"
#include "NuvloCore/Helpers/ListDictionary.h"
#include "NuvloCore/Helpers/SettingsText.h"
#include "OrvaneEssentials/Bundle.h"

namespace {

using namespace nuvlo::core;
namespace json = boost::json;
namespace fs = std::filesystem;

// The member groupID travels under the key "groupId", so the tests would notice if the member's
// name leaked into the text.
struct Query {
    std::string groupID;
    std::optional<std::int64_t> limit;
    std::vector<std::string> sorts;
    std::optional<Date> since;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("groupId", &Query::groupID), optional("limit", &Query::limit),
                          required("sorts", &Query::sorts), optional("since", &Query::since)};
    }
    bool operator==(const Query&) const = default;
};

// Given NaN or infinity, which JSON cannot express, this record makes encoding fail and so reaches
// the helpers' error paths.
struct Unencodable {
    double value;
    static constexpr auto codingFields() { return std::tuple{nuvlo::core::coding::required("value", &Unencodable::value)}; }
};

TEST(JSONHelpers, DictionaryOfAValue) {
    const auto object = dictionary(Query{"G1", 20, {"a/b"}, std::nullopt});
    EXPECT_EQ(coding::serializeJSON(object), R"({"groupId":"G1","limit":20,"sorts":["a/b"]})");
    EXPECT_TRUE(dictionary(std::vector<int>{1, 2}).empty());                   // not an object
    EXPECT_TRUE(dictionary(Unencodable{std::nan("")}).empty());               // cannot be encoded
    EXPECT_EQ(jsonValue(Query{"G1", 20, {}, std::nullopt}, "limit"), json::value(20));
    // An absent optional is not written at all, so looking up its key finds nothing, not a null
    // value.
    EXPECT_EQ(jsonValue(Query{"G1", std::nullopt, {}, std::nullopt}, "limit"), std::nullopt);
}

TEST(JSONHelpers, JSONString) {
    const Query query{"G 1", std::nullopt, {"b", "a"}, std::nullopt};
    EXPECT_EQ(jsonString(query), R"({"groupId":"G 1","sorts":["b","a"]})");
    // The encoder's own output ignores writing options.
    EXPECT_EQ(jsonString(query, false, JSONWritingOptions::sortedKeys | JSONWritingOptions::prettyPrinted, true),
              R"({"groupId":"G 1","sorts":["b","a"]})");
    // Percent encoding touches braces, brackets, quotes and the space, as in "G 1" becoming G%201,
    // but leaves colons and commas as they are.
    EXPECT_EQ(jsonString(query, true), "%7B%22groupId%22:%22G%201%22,%22sorts%22:%5B%22b%22,%22a%22%5D%7D");
    // With the last argument false the writing options do take effect: two spaces of indent and a
    // space on both sides of the colon.
    EXPECT_EQ(jsonString(std::map<std::string, int>{{"b", 1}}, false, JSONWritingOptions::prettyPrinted, false),
              "{\n  \"b\" : 1\n}");
    // Empty containers keep their line breaks, at their own depth.
    EXPECT_EQ(serializeJSON(json::object{{"a", json::object{}}, {"b", json::array{}}}, JSONWritingOptions::prettyPrinted),
              "{\n  \"a\" : {\n\n  },\n  \"b\" : [\n\n  ]\n}");
    EXPECT_EQ(serializeJSON(json::array{}, JSONWritingOptions::prettyPrinted), "[\n\n]");
    json::object unsorted{{"z", 1}, {"a", json::array{1, 2}}};
    EXPECT_EQ(serializeJSON(unsorted, JSONWritingOptions::sortedKeys), R"({"a":[1,2],"z":1})");
    // Failure throws here, whereas dictionary answers the same kind of value with an empty object.
    EXPECT_THROW(jsonString(Unencodable{INFINITY}), coding::EncodingError);
}

// Valid JSON that isn't an object, broken text and empty text all give the same nullopt, so a
// caller can't tell them apart.
TEST(JSONHelpers, JSONDictionaryOfText) {
    EXPECT_EQ(jsonDictionary(R"({"a":1})"), (json::object{{"a", 1}}));
    EXPECT_EQ(jsonDictionary("[1]"), std::nullopt);
    EXPECT_EQ(jsonDictionary("{broken"), std::nullopt);
    EXPECT_EQ(jsonDictionary(""), std::nullopt);
}

// Only the second and third calls add to the list: the first succeeds, and the one decoding "{}"
// has no callback to tell. Hence exactly two kinds, in call order.
TEST(JSONHelpers, DecodeJSONHandsTheErrorToTheCallback) {
    std::vector<coding::DecodingErrorKind> errors;
    const auto onError = [&](const coding::DecodingError& error) { errors.push_back(error.kind()); };
    EXPECT_EQ(decodeJSON<Query>(R"({"groupId":"G","sorts":[]})", onError), (Query{"G", std::nullopt, {}, std::nullopt}));
    EXPECT_EQ(decodeJSON<Query>(R"({"sorts":[]})", onError), std::nullopt);
    EXPECT_EQ(decodeJSON<Query>("not json", onError), std::nullopt);
    EXPECT_EQ(decodeJSON<Query>("{}", nullptr), std::nullopt);  // no callback is fine
    EXPECT_EQ(errors, (std::vector{coding::DecodingErrorKind::keyNotFound, coding::DecodingErrorKind::dataCorrupted}));
    EXPECT_EQ(decodeJSON<Date>("0", nullptr), Date::fromSecondsSince1970(0));
}

TEST(JSONHelpers, ReencodedAndDecoded) {
    // The limit is given as 3.0 and still fills an integer member, since only a real fraction is
    // refused.
    const std::map<std::string, json::value> map{{"groupId", "G"}, {"sorts", json::array{"x"}}, {"limit", 3.0}};
    EXPECT_EQ(reencoded<Query>(map), (Query{"G", 3, {"x"}, std::nullopt}));
    // reencoded throws when the content doesn't fit, here a number for groupId; decoded reports
    // the same mismatch as nullopt.
    EXPECT_THROW(reencoded<Query>(std::map<std::string, int>{{"groupId", 1}}), coding::DecodingError);
    EXPECT_EQ(decoded<Query>(json::object{{"groupId", "G"}, {"sorts", json::array{}}, {"since", 10}}),
              (Query{"G", std::nullopt, {}, Date::fromSecondsSince1970(10)}));
    EXPECT_EQ(decoded<Query>(json::object{{"groupId", 5}}), std::nullopt);
}

TEST(SettingsText, OptionalText) {
    using Setting = SettingsText<std::optional<std::string>>;
    EXPECT_EQ(Setting::rawValue(std::nullopt), "null");
    EXPECT_EQ(Setting::rawValue("abc"), "\"abc\"");
    EXPECT_EQ(Setting::fromRawValue("\"abc\""), "abc");
    for (const char* nothing : {"null", "{}", "", "abc", "[:]"}) EXPECT_EQ(Setting::fromRawValue(nothing), std::nullopt) << nothing;
    EXPECT_EQ(SettingsText<std::optional<Query>>::rawValue(Query{"G", std::nullopt, {}, std::nullopt}),
              R"({"groupId":"G","sorts":[]})");
    // A value that can't be encoded is stored as "{}", one of the texts that the optional string
    // setting above reads as nothing.
    EXPECT_EQ(SettingsText<std::optional<Unencodable>>::rawValue(Unencodable{NAN}), "{}");
}

// For a map "{}" is a real, empty value, unlike for the optional text. One value of the wrong
// type, such as 1, rejects the whole map instead of just its entry.
TEST(SettingsText, MapOfTexts) {
    using Setting = SettingsText<std::map<std::string, std::string>>;
    EXPECT_EQ(Setting::rawValue({{"a", "b"}}), R"({"a":"b"})");
    EXPECT_EQ(Setting::fromRawValue(R"({"a":"b"})"), (std::map<std::string, std::string>{{"a", "b"}}));
    EXPECT_EQ(Setting::fromRawValue("{}"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(Setting::fromRawValue("[:]"), std::nullopt);
    EXPECT_EQ(Setting::fromRawValue(R"({"a":1})"), std::nullopt);
}

struct Keyed {
    std::string key;
    int order;
};

TEST(ListDictionary, LastElementWithAKeyWins) {
    const std::vector<Keyed> list{{"k1", 1}, {"k2", 2}, {"k1", 3}};
    const auto byKey = dictionaryKeyedBy(list, &Keyed::key);
    EXPECT_EQ(byKey.size(), 2u);
    EXPECT_EQ(byKey.at("k1").order, 3);
    // The key may come from a callable as well as a member pointer. Orders 1 and 3 both give the
    // key 1, and the later element, 3, stays.
    const auto byOrder = dictionaryKeyedBy(list, [](const Keyed& k) { return k.order % 2; });
    EXPECT_EQ(byOrder.at(1).order, 3);
    EXPECT_EQ(stringKeyedDictionary(list, &Keyed::key).at("k2").order, 2);
    EXPECT_TRUE(dictionaryKeyedBy(std::vector<Keyed>{}, &Keyed::key).empty());
}

TEST(SmallTypes, EmptyDataAndFreezable) {
    // Even null is accepted here, which a record with an empty field list refuses.
    for (const char* any : {"{}", "[1]", "3", "null", R"({"a":{}})"}) {
        EXPECT_NO_THROW(coding::decodeJSON<EmptyData>(any)) << any;
    }
    EXPECT_EQ(coding::encodeJSON(EmptyData{}), "{}");
    // Equality follows the wrapped value alone: a frozen 1 equals a fresh 1, but not a frozen 2.
    EXPECT_EQ(Freezable<int>::frozen(1), Freezable<int>::fresh(1));
    EXPECT_NE(Freezable<int>::frozen(1), Freezable<int>::frozen(2));
}

// Writes resource files into a folder named after the process ID, so test processes running side
// by side don't disturb each other, and points the resource lookup at it. TearDown deletes the
// folder.
class JSONResourceTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("nuvlo-json-resources-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before a test reads them. broken.json is well-formed JSON that lacks the
        // required "groupId", so it fails in decoding, not in parsing.
        std::ofstream(folder_ / "query.json") << R"({"groupId":"G","sorts":[],"since":86400})";
        std::ofstream(folder_ / "broken.json") << R"({"sorts":[]})";
        orvane::essentials::setResourceDirectory(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(JSONResourceTest, DecodesTheApplicationsOwnFile) {
    EXPECT_EQ(loadJSONResource<Query>("query.json").since, Date::fromSecondsSince1970(86400));
}

TEST_F(JSONResourceTest, BrokenResourcesStopTheProgramWithTheirName) {
    // In this style the dying statement runs in a freshly started copy of the test program, so
    // SetUp runs there again and creates files for that process. The expected texts are patterns
    // matched against its error output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(loadJSONResource<Query>("missing.json"), "Couldn't find missing.json in main bundle\\.");
    EXPECT_DEATH(loadJSONResource<Query>("broken.json"), "Couldn't parse broken.json as Query:");
}

}  // namespace
