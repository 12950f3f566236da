/*
 * Exercises the conversion between JSON text and C++ values, in both directions, with one extra
 * test of generated UUID text. Each record at the top lists its keys and member pointers in
 * codingFields, and decodeJSON and encodeJSON work from that list. Its order therefore fixes both
 * the order of the output and which of several errors is reported first. Failures surface as
 * DecodingError, checked by kind and path, or as EncodingError. The remaining tests cover numbers,
 * escapes, nesting depth, maps and the ownership of raw JSON trees.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Identifier.h"

namespace {

using namespace nuvlo::core::coding;
using nuvlo::runtime::Date;

// The wire texts come from the EnumCases specialization below. That has to stand outside the
// unnamed namespace, which is why the namespace is closed after the records and opened again.
enum class Shade { light, dark };

struct Inner {
    std::string name;
    std::optional<double> weight;
    static constexpr auto codingFields() {
        return std::tuple{required("name", &Inner::name), optional("weight", &Inner::weight)};
    }
    bool operator==(const Inner&) const = default;
};

// Holds one member for each shape the coder must handle: text, integer, optional, enumeration,
// nested record, list of records and date. The error cases further down all decode into it.
struct Sample {
    std::string id;
    std::int64_t count = 0;
    std::optional<std::string> note;
    Shade shade = Shade::light;
    Inner inner;
    std::vector<Inner> items;
    std::optional<Date> createdAt;
    static constexpr auto codingFields() {
        // Reordering these entries changes the encoded text and the error that wins. With count
        // before shade, a text holding bad values for both is reported at "count".
        return std::tuple{required("id", &Sample::id),         required("count", &Sample::count),
                          optional("note", &Sample::note),     required("shade", &Sample::shade),
                          required("inner", &Sample::inner),   required("items", &Sample::items),
                          optional("createdAt", &Sample::createdAt)};
    }
    bool operator==(const Sample&) const = default;
};

// An empty field list is the boundary case: there is no key to look up and none to write.
struct Nothing {
    static constexpr auto codingFields() { return std::tuple{}; }
};

// A wire form of its own: "up"/"down" as a boolean.
struct UpDown {
    // The two accepted texts return early. Any other text reaches fail, which leaves by throwing,
    // so the function needs no return after it.
    static bool decode(const ValueReader& reader) {
        const auto text = reader.string();
        if (text == "up") return true;
        if (text == "down") return false;
        reader.fail(DecodingErrorKind::dataCorrupted, "not up or down");
    }
    static boost::json::value encode(bool value) { return value ? "up" : "down"; }
};

struct Switch {
    bool on = false;
    // Naming UpDown here replaces the usual coder for bool, so the member stays a bool while the
    // wire carries a text.
    static constexpr auto codingFields() { return std::tuple{required<UpDown>("state", &Switch::on)}; }
};

// Both payload and extras hold raw JSON trees instead of typed members. Such trees carry a pointer
// to the memory resource they were allocated from, so a careless move out of a decoder could leave
// them pointing into freed memory.
struct Envelope {
    std::string kind;
    std::optional<boost::json::value> payload;
    boost::json::object extras;
    static constexpr auto codingFields() {
        return std::tuple{required("kind", &Envelope::kind), optional("payload", &Envelope::payload),
                          required("extras", &Envelope::extras)};
    }
};

}  // namespace

// A specialization must be declared before the first use that would instantiate the template, so
// this stands ahead of the tests that decode Sample.
template <>
struct nuvlo::core::coding::EnumCases<Shade> {
    static constexpr std::string_view typeName = "Shade";
    // Spelling out std::string_view gives the pairs that element type; a bare literal would deduce
    // const char*. Matching is exact: "Dark" is refused in the error cases below.
    static constexpr std::array cases{std::pair{Shade::light, std::string_view("light")},
                                      std::pair{Shade::dark, std::string_view("dark")}};
};

namespace {

// Written without spaces and in codingFields order, so the encoder's output can be compared with
// it directly. The date ends in .25, which a double holds exactly.
constexpr const char* kValid =
    R"({"id":"a","count":3,"note":"n","shade":"dark","inner":{"name":"x","weight":1.5},)"
    R"("items":[{"name":"y"},{"name":"z","weight":2}],"createdAt":1700000000.25})";

TEST(JSONCoding, DecodesEveryKindOfField) {
    const auto sample = decodeJSON<Sample>(kValid);
    EXPECT_EQ(sample.id, "a");
    EXPECT_EQ(sample.count, 3);
    EXPECT_EQ(sample.note, "n");
    EXPECT_EQ(sample.shade, Shade::dark);
    EXPECT_EQ(sample.inner, (Inner{"x", 1.5}));
    // The assertion stops the test on a wrong size, before items[1] is touched. That item's weight
    // is written as 2, so it also shows an integer literal filling a double.
    ASSERT_EQ(sample.items.size(), 2u);
    EXPECT_EQ(sample.items[1].weight, 2.0);
    EXPECT_EQ(sample.createdAt->secondsSince1970(), 1700000000.25);
}

// The first comparison is a full round trip. After the resets the two keys vanish altogether
// instead of being written as null, just as items[0] has no "weight" in either text.
TEST(JSONCoding, EncodesInDeclarationOrderAndOmitsAbsentOptionals) {
    auto sample = decodeJSON<Sample>(kValid);
    EXPECT_EQ(encodeJSON(sample), kValid);
    sample.note.reset();
    sample.createdAt.reset();
    EXPECT_EQ(encodeJSON(sample),
              R"({"id":"a","count":3,"shade":"dark","inner":{"name":"x","weight":1.5},)"
              R"("items":[{"name":"y"},{"name":"z","weight":2}]})");
}

// Takes both routes to an absent optional: "note" is null, while "createdAt" and the inner
// "weight" are missing. The unknown key "extra" is skipped along with its array.
TEST(JSONCoding, OptionalKeyMissingOrNullIsAbsent) {
    const auto sample = decodeJSON<Sample>(
        R"({"id":"a","count":1,"note":null,"shade":"light","inner":{"name":"x"},"items":[],"extra":[1,2]})");
    EXPECT_FALSE(sample.note);
    EXPECT_FALSE(sample.createdAt);
    EXPECT_FALSE(sample.inner.weight);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores. The path is the text describe gives, empty when the failure lies at the root.
struct ErrorCase {
    const char* name;
    const char* json;
    DecodingErrorKind kind;
    const char* path;
};

class JSONCodingErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(JSONCodingErrors, ReportKindAndPath) {
    const auto& c = GetParam();
    try {
        (void)decodeJSON<Sample>(c.json);
        FAIL() << "decoded " << c.json;
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        EXPECT_EQ(describe(error.codingPath()), c.path) << error.what();
    }
}

// Decoding stops at the first bad key, so a case may leave out whatever would be read later:
// {"id":1} also lacks "count", yet reports a mismatch at "id". A number that doesn't fit, such as
// 1.5 for count, is dataCorrupted, while a value of another JSON type is typeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Cases, JSONCodingErrors,
    testing::Values(
        ErrorCase{"missingRequired", R"({"count":1})", DecodingErrorKind::keyNotFound, "id"},
        ErrorCase{"nullRequired", R"({"id":null})", DecodingErrorKind::valueNotFound, "id"},
        ErrorCase{"wrongType", R"({"id":1})", DecodingErrorKind::typeMismatch, "id"},
        ErrorCase{"firstFailingKeyWins", R"({"id":"a","count":"x","shade":"nope"})", DecodingErrorKind::typeMismatch,
                  "count"},
        ErrorCase{"unknownEnumText", R"({"id":"a","count":1,"shade":"Dark"})", DecodingErrorKind::dataCorrupted,
                  "shade"},
        ErrorCase{"fractionForInteger", R"({"id":"a","count":1.5})", DecodingErrorKind::dataCorrupted, "count"},
        ErrorCase{"optionalOfWrongType", R"({"id":"a","count":1,"note":5})", DecodingErrorKind::typeMismatch, "note"},
        ErrorCase{"nestedElement",
                  R"({"id":"a","count":1,"shade":"light","inner":{"name":"x"},"items":[{"name":"y"},{"weight":1}]})",
                  DecodingErrorKind::keyNotFound, "items[1].name"},
        ErrorCase{"notAnObject", R"([1,2])", DecodingErrorKind::typeMismatch, ""},
        ErrorCase{"topLevelNull", R"(null)", DecodingErrorKind::valueNotFound, ""},
        ErrorCase{"invalidJSON", R"({"id":)", DecodingErrorKind::dataCorrupted, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// What counts is the value, not the spelling: 2.0 has no fraction and is accepted. The refused
// numbers lie out of range: 18446744073709551615 is 2^64-1, and 4294967296 is 2^32, which would
// become 0 if cut to 32 bits.
TEST(JSONCoding, IntegralNumbersCountAsIntegers) {
    EXPECT_EQ(decodeJSON<std::int64_t>("2.0"), 2);
    EXPECT_EQ(decodeJSON<std::int64_t>("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(decodeJSON<double>("7"), 7.0);
    EXPECT_THROW(decodeJSON<std::int64_t>("18446744073709551615"), DecodingError);
    EXPECT_THROW(decodeJSON<std::int32_t>("4294967296"), DecodingError);
    EXPECT_THROW(decodeJSON<bool>("1"), DecodingError);
}

// A whole double loses its fraction part, so 1.0 becomes "1", and 2^53 is written out in full
// digits. Infinity has no JSON form and must throw.
TEST(JSONCoding, NumbersAreWrittenInShortestRoundTripForm) {
    EXPECT_EQ(encodeJSON(0.1), "0.1");
    EXPECT_EQ(encodeJSON(1.0), "1");
    EXPECT_EQ(encodeJSON(1e300), "1e+300");
    EXPECT_EQ(encodeJSON(1700000000.0), "1700000000");
    EXPECT_EQ(encodeJSON(-62135769600.0), "-62135769600");
    EXPECT_EQ(encodeJSON(9007199254740992.0), "9007199254740992");
    EXPECT_EQ(encodeJSON(std::int64_t{-42}), "-42");
    EXPECT_EQ(decodeJSON<double>(encodeJSON(2.0 / 3.0)), 2.0 / 3.0);
    EXPECT_THROW(encodeJSON(std::numeric_limits<double>::infinity()), EncodingError);
}

TEST(JSONCoding, StringsAreEscaped) {
    const std::string text = "q\"b\\n\n\x01\xC3\xA9";
    EXPECT_EQ(encodeJSON(text), R"("q\"b\\n\n\u0001é")");
    EXPECT_EQ(decodeJSON<std::string>(encodeJSON(text)), text);
    EXPECT_EQ(encodeJSON(std::string("\tplain text\x1f")), R"("\tplain text\u001f")");
    EXPECT_EQ(encodeJSON(std::string("plain")), R"("plain")");
    EXPECT_EQ(encodeJSON(std::string()), R"("")");
}

TEST(JSONCoding, NestingBeyondTheLimitIsDataCorrupted) {
    // For a depth of 3 this builds "[[[]]]".
    const auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
    };
    EXPECT_NO_THROW(decodeJSON<boost::json::value>(nested(kMaxNestingDepth)));
    // A recursive decoder of lists of lists.
    struct Tree {
        // An empty list gives 0 and each enclosing list adds 1, so "[[[]]]" gives 2. That is why
        // the deepest accepted text yields kMaxNestingDepth - 1.
        static int decode(const ValueReader& reader) {
            int deepest = 0;
            const auto& elements = reader.array();
            for (std::size_t i = 0; i < elements.size(); ++i) {
                deepest = std::max(deepest, 1 + decode(reader.child(i, elements[i])));
            }
            return deepest;
        }
    };
    EXPECT_EQ(Tree::decode(ValueReader(parseJSON(nested(kMaxNestingDepth)))), kMaxNestingDepth - 1);
    try {
        Tree::decode(ValueReader(parseJSON(nested(kMaxNestingDepth + 1))));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted);
    }
    // Depth this great must end in an exception, not in an exhausted call stack.
    EXPECT_THROW(parseJSON(nested(100000)), DecodingError);
}

TEST(JSONCoding, RecordWithoutFieldsAcceptsAnyNonNullValue) {
    for (const char* json : {"{}", "[1]", "3", "\"x\"", "false"}) {
        EXPECT_NO_THROW(decodeJSON<Nothing>(json)) << json;
    }
    EXPECT_THROW(decodeJSON<Nothing>("null"), DecodingError);
    EXPECT_EQ(encodeJSON(Nothing{}), "{}");
}

TEST(JSONCoding, FieldWithItsOwnCoder) {
    EXPECT_TRUE(decodeJSON<Switch>(R"({"state":"up"})").on);
    EXPECT_EQ(encodeJSON(Switch{false}), R"({"state":"down"})");
    EXPECT_THROW(decodeJSON<Switch>(R"({"state":"sideways"})"), DecodingError);
}

TEST(JSONCoding, MapsAndOptionalElements) {
    // Unlike an optional field of a record, a null element keeps its key, and is written back as
    // null. The output is in the map's key order, so "a" comes first although the text began with
    // "b".
    const auto map = decodeJSON<std::map<std::string, std::optional<int>>>(R"({"b":null,"a":1})");
    EXPECT_EQ(map.at("a"), 1);
    EXPECT_FALSE(map.at("b"));
    EXPECT_EQ(encodeJSON(map), R"({"a":1,"b":null})");
}

// Raw JSON fields are read out of trees that live in an arena freed when decoding ends; what
// the caller gets must not point into it. Both the event decoder (which builds such a tree for
// these fields) and the tree decoder over an arena are read, and the values used after.
TEST(JSONCoding, RawJSONFieldsOwnTheirMemoryAfterDecoding) {
    const std::string text = R"({"kind":"k","payload":{"list":[1,"two",{"deep":"text long enough to allocate"}]},)"
                             R"("extras":{"note":"another string that lives on the heap"}})";
    const auto check = [](const Envelope& decoded) {
        ASSERT_TRUE(decoded.payload);
        // A default storage_ptr refers to the default resource, so equal addresses prove that the
        // tree is not tied to an arena.
        EXPECT_EQ(decoded.payload->storage().get(), boost::json::storage_ptr().get());
        EXPECT_EQ(decoded.extras.storage().get(), boost::json::storage_ptr().get());
        EXPECT_EQ(serializeJSON(*decoded.payload), R"({"list":[1,"two",{"deep":"text long enough to allocate"}]})");
        EXPECT_EQ(decoded.extras.at("note").as_string(), "another string that lives on the heap");
    };
    Envelope events;
    ASSERT_TRUE(decodeFromEvents(text, events));
    check(events);
    check(decodeJSON<Envelope>(text));
    Envelope fromArena;
    {
        // The inner block destroys the arena before check runs, so a value still pointing into it
        // would be caught reading freed memory.
        boost::json::monotonic_resource arena;
        fromArena = decodeValue<Envelope>(parseJSON(text, &arena));
    }
    check(fromArena);
}

TEST(Identifier, UUIDTextIsUpperCaseVersion4) {
    const auto id = nuvlo::core::makeUUIDString();
    ASSERT_EQ(id.size(), 36u);
    // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these places; the version digit opens
    // the third group, at index 14.
    for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[i], '-');
    EXPECT_EQ(id[14], '4');
    EXPECT_EQ(id.find_first_of("abcdef"), std::string::npos);
    EXPECT_NE(id, nuvlo::core::makeUUIDString());
}

}  // namespace

namespace {

TEST(JSONCoding, DoublesReadBackExactlyAsWritten) {
    // A xorshift generator with a fixed, nonzero start repeats the same sequence on each run and
    // never reaches zero. Its bits are taken directly as a double, which reaches tiny and huge
    // values alike; infinities and NaN are skipped without being counted.
    std::uint64_t state = 88172645463325252ull;
    int checked = 0;
    while (checked < 20000) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double number = std::bit_cast<double>(state);
        if (!std::isfinite(number)) continue;
        ++checked;
        const auto text = encodeJSON(number);
        ASSERT_EQ(decodeJSON<double>(text), number) << text;
    }
    // This value lies just below the smallest normal double, where rounding is delicate.
    // Underflow, as in 1e-400, quietly gives zero, while overflow is an error in the next test.
    EXPECT_EQ(decodeJSON<double>("2.2250738585072011e-308"), 2.2250738585072011e-308);
    EXPECT_EQ(decodeJSON<double>("0.1"), 0.1);
    EXPECT_EQ(decodeJSON<double>("1e-400"), 0.0);
}

TEST(JSONCoding, NumbersBeyondTheRangeOfADoubleAreDataCorrupted) {
    for (const char* text : {"1e400", "-1e400", "[1e999]"}) {
        try {
            if (text[0] == '[') {
                (void)decodeJSON<std::vector<double>>(text);
            } else {
                (void)decodeJSON<double>(text);
            }
            // ADD_FAILURE records the failure without returning, so the remaining texts are still
            // tried.
            ADD_FAILURE() << text;
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted) << text;
        }
    }
    EXPECT_THROW((void)decodeJSON<std::int64_t>("1e400"), DecodingError);
    EXPECT_THROW((void)parseJSON("[1] x"), DecodingError);
    EXPECT_THROW((void)parseJSON("[1"), DecodingError);
    // Here 2^64-1 survives because the tree can hold unsigned 64-bit numbers, although decoding it
    // as std::int64_t is refused above.
    EXPECT_EQ(serializeJSON(parseJSON(R"({"a":[1,-2,18446744073709551615,0.5,"\u00e9",true,null]})")),
              R"({"a":[1,-2,18446744073709551615,0.5,"é",true,null]})");
}

}  // namespace
