// Decoding straight from parser events must give what the value tree gives: the same value when
// it decodes, and when it refuses, decodeJSON must report the tree's exact error.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"

namespace {

using namespace nuvlo::core::coding;
using nuvlo::runtime::Date;

enum class Mood { calm, busy };

// Narrow integers bring the range limits within reach: x takes -32768 but not -32769, and y
// refuses -1.
struct Point {
    std::int16_t x = 0;
    std::uint8_t y = 0;
    std::optional<bool> shown;
    static constexpr auto codingFields() {
        return std::tuple{required("x", &Point::x), required("y", &Point::y), optional("shown", &Point::shown)};
    }
    bool operator==(const Point&) const = default;
};

// "up"/"down" as a boolean: a coder written against ValueReader, decoded from its own tree.
struct UpDown {
    // For text other than the two words the body ends in fail, which must not return, as no value
    // follows it.
    static bool decode(const ValueReader& reader) {
        const auto text = reader.string();
        if (text == "up") return true;
        if (text == "down") return false;
        reader.fail(DecodingErrorKind::dataCorrupted, "not up or down");
    }
    static boost::json::value encode(bool value) { return value ? "up" : "down"; }
};

// Numbers, text, a date, lists, a map, nested records and raw JSON in one record, so a single text
// takes the decoder through them together. Equality covers every member, so a difference between
// two routes in one of them fails the comparison.
struct Everything {
    std::string name;
    std::int64_t count = 0;
    double ratio = 0;
    bool flag = false;
    Mood mood = Mood::calm;
    Date when;
    std::optional<std::string> note = "preset";  // a missing key must still leave it absent
    std::vector<Point> points;
    std::map<std::string, std::optional<int>> tally;
    boost::json::value extra;
    bool up = false;
    std::optional<std::vector<std::optional<double>>> samples;
    std::vector<std::vector<std::int32_t>> grid;
    // up is a plain bool on the C++ side; naming UpDown here is what makes its wire form text.
    static constexpr auto codingFields() {
        return std::tuple{required("name", &Everything::name),   required("count", &Everything::count),
                          required("ratio", &Everything::ratio), required("flag", &Everything::flag),
                          required("mood", &Everything::mood),   required("when", &Everything::when),
                          optional("note", &Everything::note),   required("points", &Everything::points),
                          required("tally", &Everything::tally), required("extra", &Everything::extra),
                          required<UpDown>("up", &Everything::up), optional("samples", &Everything::samples),
                          required("grid", &Everything::grid)};
    }
    bool operator==(const Everything&) const = default;
};

}  // namespace

// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed before it and opened again after. It must also come before the first use
// that needs the cases of Mood.
template <>
struct nuvlo::core::coding::EnumCases<Mood> {
    static constexpr std::string_view typeName = "Mood";
    static constexpr std::array cases{std::pair{Mood::calm, std::string_view("calm")},
                                      std::pair{Mood::busy, std::string_view("busy")}};
};

namespace {

// Decodes as it stands. Most cases below are one textual change to it, so their search texts must
// match its exact spelling, including the lack of spaces.
const std::string kBase =
    R"({"name":"n","count":3,"ratio":0.1,"flag":true,"mood":"busy","when":1700000000.5,"note":"x",)"
    R"("points":[{"x":-2,"y":7,"shown":false},{"x":1,"y":0}],"tally":{"b":1,"a":null},)"
    R"("extra":{"k":[1,2.5,"s",null]},"up":"up","samples":[0.25,null],"grid":[[1,2],[],[3]]})";

// Changes the first occurrence. If from is not found the expectation fails; without it the case
// would silently run on the unchanged text. ASSERT cannot be used here, because it returns without
// a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

struct Case {
    const char* label;
    std::string text;
    bool fromEvents;  // decoded from events, rather than refused and left to the tree
};

TEST(CodingEventDecoder, AgreesWithTheValueTree) {
    // Several cases mark an edge: 3.0 is accepted for the integer count and 1.5 is not;
    // 18446744073709551615 is accepted for the double ratio and 1e400 is not. For a repeated key
    // the last value counts, so count 1 and then 2 gives 2, but a wrong first value makes the
    // event decoder refuse even though a right one follows. Sixty nested lists under an unknown
    // key are skipped; seventy inside extra are refused.
    const std::vector<Case> cases{
        {"every kind of field", kBase, true},
        {"members out of order, unknown ones skipped",
         R"({"grid":[],"up":"down","extra":null,"tally":{},"points":[],"when":0,"mood":"calm","flag":false,)"
         R"("ratio":2,"count":3.0,"name":"\u00e9\n","skip":{"a":[{"b":[]}],"c":"d"},"more":[1,{"x":null}]})",
         true},
        {"optional missing resets its default", replaced(kBase, R"("note":"x",)", ""), true},
        {"optional null", replaced(kBase, R"("note":"x")", R"("note":null)"), true},
        {"optional list with a null element", replaced(kBase, R"("samples":[0.25,null])", R"("samples":[null])"), true},
        {"last of a repeated key counts", replaced(kBase, R"("count":3,)", R"("count":1,"count":2,)"), true},
        {"repeated record member", replaced(kBase, R"("flag":true,)", R"("points":[{"x":9,"y":9}],"flag":true,)"), true},
        {"escaped key", replaced(kBase, R"("name":"n")", R"("na\u006de":"n")"), true},
        {"unsigned above the signed range", replaced(kBase, R"("ratio":0.1)", R"("ratio":18446744073709551615)"), true},
        {"deep unknown value", replaced(kBase, R"("note":"x",)", R"("deep":)" + nested(60) + ","), true},
        {"fraction for an integer", replaced(kBase, R"("count":3)", R"("count":1.5)"), false},
        {"integer past 64 bits", replaced(kBase, R"("count":3)", R"("count":9223372036854775808)"), false},
        {"least of 16 bits", replaced(kBase, R"("x":-2)", R"("x":-32768)"), true},
        {"below 16 bits", replaced(kBase, R"("x":-2)", R"("x":-32769)"), false},
        {"too large for 16 bits", replaced(kBase, R"("x":-2)", R"("x":40000)"), false},
        {"negative for unsigned", replaced(kBase, R"("y":7)", R"("y":-1)"), false},
        {"number beyond a double", replaced(kBase, R"("ratio":0.1)", R"("ratio":1e400)"), false},
        {"unknown enumeration text", replaced(kBase, R"("mood":"busy")", R"("mood":"Busy")"), false},
        {"required key missing", replaced(kBase, R"("flag":true,)", ""), false},
        {"required key null", replaced(kBase, R"("name":"n")", R"("name":null)"), false},
        {"list where a record belongs", replaced(kBase, R"({"x":1,"y":0})", R"([1,0])"), false},
        {"record where a list belongs", replaced(kBase, R"("grid":[[1,2],[],[3]])", R"("grid":{"a":1})"), false},
        {"own coder refuses", replaced(kBase, R"("up":"up")", R"("up":"sideways")"), false},
        {"own coder, wrong type", replaced(kBase, R"("up":"up")", R"("up":1)"), false},
        {"null where a map belongs", replaced(kBase, R"("tally":{"b":1,"a":null})", R"("tally":null)"), false},
        {"repeated key, first one wrong", replaced(kBase, R"("count":3,)", R"("count":"x","count":3,)"), false},
        {"deep value for the tree decoder", replaced(kBase, R"("extra":{"k":[1,2.5,"s",null]})", R"("extra":)" + nested(70)), false},
        {"too deep for the tree decoder", replaced(kBase, R"("extra":{"k":[1,2.5,"s",null]})", R"("extra":)" + nested(120)), false},
        {"trailing text", kBase + " x", false},
        {"not JSON", R"({"name":)", false},
        {"not an object", "[]", false},
        {"null", "null", false},
    };
    // Each text is read three ways: by the event decoder alone, by way of the value tree, and by
    // decodeJSON, whose result must match the tree's whether it decodes or refuses.
    for (const auto& [label, text, fromEvents] : cases) {
        SCOPED_TRACE(label);
        Everything fast;
        // On false the contents of fast are not looked at; what a refusal leaves in it plays no
        // part.
        EXPECT_EQ(decodeFromEvents(text, fast), fromEvents);

        std::optional<Everything> tree;
        std::optional<DecodingError> treeError;
        try {
            // Parsing is inside the try as well, since text that is not JSON has to count as a
            // refusal too.
            tree = decodeValue<Everything>(parseJSON(text));
        } catch (const DecodingError& error) {
            treeError = error;
        }
        if (fromEvents) {
            // The message is evaluated when the assertion fails, that is when there is no tree,
            // and then treeError is set. On success it would be an empty optional.
            ASSERT_TRUE(tree.has_value()) << treeError->what();
            EXPECT_EQ(fast, *tree);
        }
        try {
            const auto decoded = decodeJSON<Everything>(text);
            ASSERT_TRUE(tree.has_value()) << "decoded what the tree refuses: " << treeError->what();
            EXPECT_EQ(decoded, *tree);
        } catch (const DecodingError& error) {
            // Kind, path and message are compared one by one, so a caller cannot tell from the
            // error which route refused.
            ASSERT_TRUE(treeError.has_value()) << "refused what the tree decodes: " << error.what();
            EXPECT_EQ(error.kind(), treeError->kind());
            EXPECT_EQ(error.codingPath(), treeError->codingPath());
            EXPECT_EQ(std::string(error.what()), treeError->what());
        }
    }
}

// Decoding must also start on something other than a record: a list, an optional, a map, a number
// or a text.
TEST(CodingEventDecoder, TopLevelValuesOfEveryShape) {
    EXPECT_EQ(decodeJSON<std::vector<std::string>>(R"(["a","b\"c"])"), (std::vector<std::string>{"a", "b\"c"}));
    EXPECT_EQ(decodeJSON<std::optional<Point>>("null"), std::nullopt);
    EXPECT_EQ(decodeJSON<std::optional<Point>>(R"({"y":1,"x":2})"), (Point{2, 1, std::nullopt}));
    // z occurs twice; its last value, busy, wins, as for the members of a record.
    EXPECT_EQ((decodeJSON<std::map<std::string, Mood>>(R"({"z":"calm","a":"busy","z":"busy"})")),
              (std::map<std::string, Mood>{{"a", Mood::busy}, {"z", Mood::busy}}));
    EXPECT_EQ(decodeJSON<double>("1e23"), 1e23);
    // The two escapes form one surrogate pair and give a single character of four UTF-8 bytes.
    EXPECT_EQ(decodeJSON<std::string>(R"("\ud83d\ude00")"), "\xf0\x9f\x98\x80");
    // The byte 0xFF cannot occur in UTF-8, so the text is refused. In the next check it is the
    // second number, after a complete value, that has to be refused.
    EXPECT_THROW((void)decodeJSON<std::string>("\"\xff\""), DecodingError);
    EXPECT_THROW((void)decodeJSON<std::int64_t>("1 2"), DecodingError);
}

}  // namespace
