// The text writer (encodeJSON) must give the same bytes as serialising the coder's value tree,
// and the parser's numbers must be the correctly rounded doubles of their text whichever way
// they were converted.

#include <gtest/gtest.h>

#include <boost/json/value.hpp>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace {

using namespace nuvlo::core::coding;
using nuvlo::runtime::Date;

enum class Tone { plain, loud };

struct Leaf {
    std::string name;
    std::optional<double> weight;
    static constexpr auto codingFields() {
        return std::tuple{required("name", &Leaf::name), optional("weight", &Leaf::weight)};
    }
};

// A wire form of its own, with no text writer: the writer goes through its value.
struct Spelled {
    static bool decode(const ValueReader& reader) { return reader.string() == "yes"; }
    static boost::json::value encode(bool value) { return value ? "yes" : "no"; }
};

// The record most comparisons use. labels is an optional list of optional strings, so absence can
// occur at two levels: the whole list or one element in it. spelled and maybeSpelled go through
// the coder named in codingFields instead of the one for bool.
struct Tree {
    std::string id;
    std::int64_t count = 0;
    std::uint16_t small = 0;
    double score = 0;
    bool flag = false;
    std::optional<std::string> note;
    Tone tone = Tone::plain;
    Leaf leaf;
    std::vector<Leaf> leaves;
    std::map<std::string, std::optional<int>> counts;
    std::optional<Date> createdAt;
    boost::json::value extra;
    bool spelled = false;
    std::optional<bool> maybeSpelled;
    std::optional<std::vector<std::optional<std::string>>> labels;
    static constexpr auto codingFields() {
        return std::tuple{required("id", &Tree::id),
                          required("count", &Tree::count),
                          required("small", &Tree::small),
                          required("score", &Tree::score),
                          required("flag", &Tree::flag),
                          optional("note", &Tree::note),
                          required("tone", &Tree::tone),
                          required("leaf", &Tree::leaf),
                          required("leaves", &Tree::leaves),
                          required("counts", &Tree::counts),
                          optional("createdAt", &Tree::createdAt),
                          required("extra", &Tree::extra),
                          required<Spelled>("spelled", &Tree::spelled),
                          optional<Spelled>("maybeSpelled", &Tree::maybeSpelled),
                          optional("labels", &Tree::labels)};
    }
};

// Two fields under one key: in a value tree the first one present wins.
struct Shared {
    std::optional<std::string> first;
    std::string second;
    static constexpr auto codingFields() {
        // With first set to one the key appears once and holds one; with it absent the key holds
        // two. A writer that goes field by field must therefore notice that the key is already
        // written.
        return std::tuple{optional("key", &Shared::first), required("key", &Shared::second)};
    }
};

struct Empty {
    static constexpr auto codingFields() { return std::tuple{}; }
};

// Keys that need escapes, around plain ones, the first of them optional.
struct OddKeys {
    // When tab is absent, plain becomes the first member, so the comma cannot be tied to a fixed
    // position in the field list.
    std::optional<int> tab;
    int plain = 0;
    std::string quoted;
    static constexpr auto codingFields() {
        return std::tuple{optional("tab\t", &OddKeys::tab), required("plain", &OddKeys::plain),
                          required("say \"hi\"", &OddKeys::quoted)};
    }
};

}  // namespace

// The text for loud contains a quote, so enumeration texts must be escaped like other strings. The
// specialization stands outside the unnamed namespace because it has to be declared in a namespace
// that encloses its template.
template <>
struct nuvlo::core::coding::EnumCases<Tone> {
    static constexpr std::string_view typeName = "Tone";
    static constexpr std::array cases{std::pair{Tone::plain, std::string_view("plain")},
                                      std::pair{Tone::loud, std::string_view("lo\"ud")}};
};

namespace {

// The left side takes the text writer, the right side builds the value tree and serializes it.
// Bytes are compared, not values: a different member order, number form or escape fails, even if
// both texts mean the same.
template <class T>
void expectSameTextAsTree(const T& value, const std::string& label) {
    EXPECT_EQ(encodeJSON(value), serializeJSON(Coder<T>::encode(value))) << label;
}

// Values at the edges: the least 64-bit integer, the largest unsigned 16-bit one, a negative zero,
// a control character, and escapes both in a value and in a map key.
Tree fullTree() {
    Tree tree;
    tree.id = "id with \"quotes\", a \\ and a \x01 control\n";
    tree.count = std::numeric_limits<std::int64_t>::min();
    tree.small = 65535;
    tree.score = 0.1;
    tree.flag = true;
    tree.note = "caf\xc3\xa9";
    tree.tone = Tone::loud;
    tree.leaf = {"leaf", 2.5};
    tree.leaves = {{"a", std::nullopt}, {"b", 1e300}, {"c", -0.0}};
    // std::map holds its keys sorted, so they come out as a, m with a tab, z, whatever the order
    // here.
    tree.counts = {{"z", 1}, {"a", std::nullopt}, {"m\t", -3}};
    tree.createdAt = Date::fromSecondsSince1970(1700000000.75);
    tree.extra = parseJSON(R"({"b":[1,2.5,"x",null,{"k":true}],"a":1e-7})");
    tree.spelled = true;
    tree.maybeSpelled = false;
    tree.labels = std::vector<std::optional<std::string>>{"x", std::nullopt};
    return tree;
}

TEST(CodingTextWriter, WritesTheSameBytesAsTheValueTree) {
    expectSameTextAsTree(fullTree(), "every kind of field");
    expectSameTextAsTree(Tree{}, "defaults, optionals absent");
    Tree whole = fullTree();
    // A double without a fraction, for which the writer has to choose the same number form as the
    // tree.
    whole.score = 1700000000;
    whole.leaves.clear();
    whole.counts.clear();
    whole.extra = nullptr;
    expectSameTextAsTree(whole, "whole double, empty containers");
    expectSameTextAsTree(std::vector<Tree>{fullTree(), Tree{}}, "list of records");
    expectSameTextAsTree(std::unordered_map<std::string, Leaf>{{"k", {"v", 3}}}, "unordered map");
    expectSameTextAsTree(Shared{"one", "two"}, "shared key, first present");
    expectSameTextAsTree(Shared{std::nullopt, "two"}, "shared key, first absent");
    expectSameTextAsTree(Empty{}, "no fields");
    expectSameTextAsTree(OddKeys{std::nullopt, 1, "q"}, "escaped keys, first absent");
    expectSameTextAsTree(OddKeys{2, 1, "q"}, "escaped keys, first present");
    expectSameTextAsTree(std::vector<std::optional<Leaf>>{Leaf{"x", std::nullopt}, std::nullopt, Leaf{"", 0.5}},
                         "records with and without their optional");
    expectSameTextAsTree(std::optional<Leaf>{}, "absent top level");
    {
        // createdAt has a fraction of .75, so the date mode matters here. The scope object must be
        // alive while both routes run, or they would write different dates.
        DateEncodingScope scope(DateEncoding::wholeSecondsSince1970);
        expectSameTextAsTree(fullTree(), "whole-second dates");
    }
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string rather
// than an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Documents have coders written by hand next to the declared ones (bare-string shapes, kept
// unknown kinds): every post of the corpus, and unknown kinds stored with spacing and escapes of
// their own, come out as the value tree would write them.
TEST(CodingTextWriter, WritesDocumentsAsTheValueTree) {
    using nuvlo::core::NuvloBlock;
    const auto posts = std::filesystem::path(NUVLO_SOURCE_DIR) / "tests/NuvloCore/data/posts";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(posts)) {
        if (entry.path().extension() != ".json") continue;
        ++files;
        const auto blocks = decodeJSON<std::vector<NuvloBlock>>(readFile(entry.path()));
        expectSameTextAsTree(blocks, entry.path().filename().string());
    }
    // Without this the test would pass on a directory that holds no JSON files, having compared
    // nothing.
    EXPECT_GT(files, 0);

    // Spellings such as 1.50, 1e2, -0 and an escaped slash have other equivalents. What counts is
    // that writer and tree agree on them, not that the input comes back byte for byte.
    const auto unknown = decodeJSON<std::vector<NuvloBlock>>(R"([
        {"type" : "future_block", "id":"F1", "indent":2, "data":{"n":1.50, "s":"\u00e9\/x"}, "list":[1e2, -0, true]},
        {"id":"T1","type":"rich_texts","indent":0,"elements":[
            {"type":"sparkle","id":"S1","text":"\u0041", "extra":[{}, []]},
            {"type":"text","id":"E1","text":"plain"}]}])");
    expectSameTextAsTree(unknown, "unknown kinds");
}

// Strings are scanned eight bytes at a time: every character that needs an escape, and some that
// do not, at every position around a word boundary, checked against escaping byte by byte.
TEST(CodingTextWriter, EscapesWhereverTheCharacterFalls) {
    const auto byteByByte = [](const std::string& text) {
        std::string out = "\"";
        for (const char c : text) {
            // Plain char may be signed: 0xFF would then be -1, count as less than 0x20 and be
            // escaped by mistake.
            const auto byte = static_cast<unsigned char>(c);
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    // Control characters without a short form are written as four hex digits: 0x1f
                    // splits into 1 and 15 and ends in 001f.
                    if (byte < 0x20) {
                        static constexpr char hex[] = "0123456789abcdef";
                        out += std::string("\\u00") + hex[byte >> 4] + hex[byte & 0xF];
                    } else {
                        out += c;
                    }
            }
        }
        return out + "\"";
    };
    // Built from a list of characters, as a plain literal would end at the zero byte. Beside the
    // characters that need escapes stand their neighbours: space after 0x1f, ! and # around the
    // quote, [ and ] around the backslash. The bytes from 0x7f up must pass unchanged.
    const std::string specials{'"', '\\', '\n', '\r', '\t', '\b', '\f', '\x00', '\x01', '\x1f',
                               ' ', '!', '#', '[', ']', '\x7f', '\x80', '\xc3', '\xff'};
    // Lengths below, at and just past one word, then at and past two; 31 leaves seven bytes after
    // three words.
    for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 17u, 31u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const char special : specials) {
                std::string text(length, 'a');
                text[at] = special;
                std::string out;
                appendJSONString(out, text);
                ASSERT_EQ(out, byteByByte(text)) << "length " << length << ", at " << at << ", byte "
                                                 << static_cast<int>(static_cast<unsigned char>(special));
            }
        }
    }
    // Text is added behind what is already there: kept stays, and the empty string adds two
    // quotes.
    std::string out = "kept";
    appendJSONString(out, "");
    appendJSONString(out, "x\"y");
    EXPECT_EQ(out, R"(kept"""x\"y")");
}

TEST(CodingTextWriter, RefusesWhatTheTreeRefuses) {
    Tree tree = fullTree();
    // The bad number sits in a record inside a list, so the refusal must come through from there.
    // The later cases start again from fullTree, since the value before would already be refused.
    tree.leaves[1].weight = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)encodeJSON(tree), EncodingError);
    tree = fullTree();
    tree.score = std::nan("");
    EXPECT_THROW((void)encodeJSON(tree), EncodingError);
    tree = fullTree();
    // Seven is a value the enumeration type can hold, but it has no entry in EnumCases and so no
    // text.
    tree.tone = static_cast<Tone>(7);
    EXPECT_THROW((void)encodeJSON(tree), EncodingError);
}

// The reference: std::from_chars gives the double nearest to the text. Its error code is checked
// because a failure leaves number at 0, which would be no reference at all.
double correctlyRounded(const std::string& text) {
    double number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    EXPECT_EQ(result.ec, std::errc()) << text;
    return number;
}

// Numbers on both sides of the short conversion's limits (fifteen digits, powers of ten up to
// 10^22), and random ones around them.
TEST(CodingTextWriter, ParsedDoublesAreCorrectlyRounded) {
    // Integers of fifteen digits fit a double exactly, as do powers of ten up to 10^22, so a
    // single multiplication or division rounds once and is correct; beyond that this no longer
    // holds. 9.007199254740993e15 is 2^53 + 1, half way between two doubles. 5e-324 and
    // 2.2250738585072011e-308 lie below the smallest normal double.
    const std::vector<std::string> texts{
        "0.1",      "0.25",     "-0.0",      "1700000000.5",        "123456789012345.6", "12345678901234.56",
        "1e22",     "1e23",     "1.5e-22",   "1e-23",               "4.35",              "0.000001",
        "123.456e-5", "9.007199254740993e15", "8.98846567431158e307", "2.2250738585072011e-308",
        "0.30000000000000004", "1E+2",  "5e-324", "999999999999999e7", "999999999999999e-22",
        "0.0000000000000000000000001"};
    for (const auto& text : texts) {
        // Bits are compared instead of values, since 0.0 == -0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parseJSON(text).to_number<double>()),
                  std::bit_cast<std::uint64_t>(correctlyRounded(text)))
            << text;
    }
    // The fixed start gives the same numbers in every run, so a failure can be repeated. It must
    // not be zero: shifts and exclusive ors of zero stay zero.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(next() % 17);
        // A number below 10^17 cut to its leading digits, so at most 17 of them, on both sides of
        // fifteen.
        std::string mantissa = std::to_string(next() % 100000000000000000ull).substr(0, static_cast<std::size_t>(digits));
        // From 0 to the length: with 1234, 2 gives 12.34, 0 gives 0.1234, as JSON needs a digit
        // before the point, and 4 leaves it whole.
        const auto point = next() % (mantissa.size() + 1);
        if (point < mantissa.size()) mantissa.insert(point, point == 0 ? "0." : ".");
        // From -30 to 30, which goes past 22 in both directions.
        const int exponent = static_cast<int>(next() % 61) - 30;
        const std::string text = (next() % 2 ? "-" : "") + mantissa + "e" + std::to_string(exponent);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(parseJSON(text).to_number<double>()),
                  std::bit_cast<std::uint64_t>(correctlyRounded(text)))
            << text;
    }
}

}  // namespace
