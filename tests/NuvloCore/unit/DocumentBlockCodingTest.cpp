/*
 * Checks how document blocks are read from JSON and written back. The "type" code of a block
 * selects a case of the NuvloBlock union, that case reads its own keys, and encoding writes them
 * in one normal form, whichever accepted form came in. Tables of valid and failing blocks feed two
 * parameterised tests. Further tests cover the code table itself, the lenient reading of embed
 * heights, block kinds decoded without the union, and the defaults of blocks made in code.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "NuvloCore/Document/DecimalInteger.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::testing;
using nuvlo::core::coding::DecodingErrorKind;
using Case = NuvloBlock::Case;
using BlockType = NuvloBlock::BlockType;

// ---- Block type codes ----

TEST(DocumentBlockType, EveryCodeTravelsExactlyAndSelectsItsCase) {
    // One row ties an enumerator to its code in the JSON and to the union case that the code
    // selects. The table is written out by hand, so a block type added to the enum needs a row
    // here to be tested.
    struct Code {
        BlockType type;
        const char* code;
        Case kind;
        const char* value;  // the least "userDefinedValue" the case reads, when it needs one
    };
    // Some codes differ from their enumerators: richText is rich_texts, divider is hr and
    // numberedList is number_list. Several codes can share a case, as h1 to h6 do with headline,
    // list and number_list with list, and quote and nest with nestable. A checkbox has no value in
    // this table because its case accepts a block without one, while code, embed and vote, for
    // example, do not.
    const Code codes[] = {
        {BlockType::h1, "h1", Case::headline, nullptr},
        {BlockType::h2, "h2", Case::headline, nullptr},
        {BlockType::h3, "h3", Case::headline, nullptr},
        {BlockType::h4, "h4", Case::headline, nullptr},
        {BlockType::h5, "h5", Case::headline, nullptr},
        {BlockType::h6, "h6", Case::headline, nullptr},
        {BlockType::code, "code", Case::code, R"("swift")"},
        {BlockType::list, "list", Case::list, nullptr},
        {BlockType::checkbox, "checkbox", Case::checkbox, nullptr},
        {BlockType::richText, "rich_texts", Case::text, nullptr},
        {BlockType::divider, "hr", Case::divider, nullptr},
        {BlockType::numberedList, "number_list", Case::list, nullptr},
        {BlockType::gallery, "gallery", Case::gallery, nullptr},
        {BlockType::image, "image", Case::image, R"({"id":"d","url":"https://cdn.example.com/a.png","name":"a.png"})"},
        {BlockType::embed, "embed", Case::embed, R"({"src":"s"})"},
        {BlockType::webBookmark, "webBookmark", Case::webBookmark, "{}"},
        {BlockType::reference, "reference", Case::reference, nullptr},
        {BlockType::file, "file", Case::file, "{}"},
        {BlockType::quote, "quote", Case::nestable, nullptr},
        {BlockType::nest, "nest", Case::nestable, nullptr},
        {BlockType::todos, "todos", Case::task, nullptr},
        {BlockType::vote, "vote", Case::vote, "{}"},
        {BlockType::progress, "progress", Case::progress, R"({"progress":1})"},
        {BlockType::table, "table", Case::table, R"({"withHeadings":false,"content":[]})"},
    };
    for (const auto& [type, code, kind, value] : codes) {
        // The rows share the same assertions, so a failure is told apart by the code named here.
        SCOPED_TRACE(code);
        // The code is checked in both directions and by both routes, the plain lookup and the JSON
        // coder, so the two can't drift apart unnoticed.
        EXPECT_EQ(block::rawValue(type), code);
        EXPECT_EQ(block::blockTypeFromRawValue(code), type);
        EXPECT_EQ(nuvlo::core::coding::encodeJSON(type), "\"" + std::string(code) + "\"");
        EXPECT_EQ(nuvlo::core::coding::decodeJSON<BlockType>("\"" + std::string(code) + "\""), type);
        // A block with the code and the members every other case reads: the code selects the case.
        const std::string json = R"({"id":"b","type":")" + std::string(code) + R"(","indent":0,"elements":[],"blocks":[])" +
                                 (value ? std::string(R"(,"userDefinedValue":)") + value : std::string()) + "}";
        const auto block = coding::decodeJSON<NuvloBlock>(json);
        EXPECT_EQ(block.kind(), kind);
        // The case alone doesn't tell h2 from h5, so the block has to keep its exact type besides.
        EXPECT_EQ(block.type(), type);
    }
    // Matching is exact. These are near misses in case or spelling, enumerator names that aren't
    // codes, such as divider and numberedList, heading levels outside 1 to 6, and an empty string.
    for (const char* wrong : {"richText", "rich_text", "Rich_texts", "divider", "numberedList", "webbookmark",
                              "WebBookmark", "h0", "h7", "H1", "paragraph", ""}) {
        EXPECT_EQ(block::blockTypeFromRawValue(wrong), std::nullopt) << wrong;
        // A string of no known code is JSON of the right type with an unusable value, hence
        // dataCorrupted and not typeMismatch.
        EXPECT_EQ(decodingError<BlockType>("\"" + std::string(wrong) + "\"").kind(), DecodingErrorKind::dataCorrupted)
            << wrong;
    }
}

// ---- Valid blocks through the union ----

struct ValidBlock {
    // Becomes the last part of the test name, so it has to be unique within its instantiation and
    // made of letters, digits and underscores; GoogleTest rejects other names.
    const char* name;
    const char* json;
    Case kind;
    BlockType type;
    const char* encoded;  // nullptr: the input itself
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// ValidBlock. Without it a failing row would be shown as raw bytes.
void PrintTo(const ValidBlock& valid, std::ostream* out) { *out << valid.name; }

class DocumentBlockDecoding : public ::testing::TestWithParam<ValidBlock> {};

TEST_P(DocumentBlockDecoding, SelectsTheKindKeepsTheCodeAndEncodesItsOwnKeys) {
    const auto& valid = GetParam();
    const auto block = nuvlo::core::coding::decodeJSON<NuvloBlock>(valid.json);
    EXPECT_EQ(block.kind(), valid.kind);
    EXPECT_EQ(block.type(), valid.type);
    const auto encoded = nuvlo::core::coding::encodeJSON(block);
    // A row without encoded text claims that the block comes back as it was sent, apart from
    // whatever canonicalJSON evens out. A row with it shows what is dropped or rewritten, for
    // example "swift" turning into {"language":"swift"}.
    EXPECT_EQ(encoded, canonicalJSON(valid.encoded ? valid.encoded : valid.json));
    // Reading the output again must give an equal block, so the rewriting loses nothing the block
    // held and settles after one pass. Equal blocks must also have equal hashes, or unordered
    // containers could not find them.
    const auto again = nuvlo::core::coding::decodeJSON<NuvloBlock>(encoded);
    EXPECT_EQ(again, block);
    EXPECT_EQ(std::hash<NuvloBlock>{}(again), std::hash<NuvloBlock>{}(block));
}

// As macros, these join with the neighbouring string literals at compile time, which matters
// because a row keeps just a pointer to the finished text. TEXT_ELEMENTS is a whole member
// including its key, so it goes behind a comma; IMAGE_DATA is a value alone and goes behind a key.
#define TEXT_ELEMENTS R"("elements":[{"id":"e","text":"Hi","type":"text"}])"
#define IMAGE_DATA R"({"id":"d","url":"https://cdn.example.com/a.png","name":"a.png"})"

// Blocks with text. Code accepts a bare string as its language and writes it as an object; a null
// or missing language becomes plain, but an empty string stays empty. A bare checkbox string must
// be exactly "checked" to count: "Checked" and even "indeterminate" give unchecked, although the
// object form does accept indeterminate. A null checkbox value is dropped. The marker of a list
// item travels under the key userDeinfedValue, spelled just so; the same text under
// userDefinedValue is ignored, so the spelling in the rows must not be changed.
INSTANTIATE_TEST_SUITE_P(
    TextBearing, DocumentBlockDecoding,
    ::testing::Values(
        ValidBlock{"paragraph", R"({"id":"b","type":"rich_texts","indent":0,)" TEXT_ELEMENTS "}", Case::text,
                   BlockType::richText, nullptr},
        ValidBlock{"paragraphDropsUndeclaredKeys",
                   R"({"blocks":[],"id":"b","type":"rich_texts","indent":2,"userDefinedValue":1,"elements":[]})",
                   Case::text, BlockType::richText, R"({"id":"b","type":"rich_texts","indent":2,"elements":[]})"},
        ValidBlock{"headingKeepsItsLevel", R"({"id":"b","type":"h3","indent":0,)" TEXT_ELEMENTS "}", Case::headline,
                   BlockType::h3, nullptr},
        ValidBlock{"h6", R"({"id":"b","type":"h6","indent":1,"elements":[]})", Case::headline, BlockType::h6, nullptr},
        ValidBlock{"codeLanguageFromABareString",
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":"swift"})", Case::code,
                   BlockType::code,
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":"swift"}})"},
        ValidBlock{"codeLanguageFromAnEmptyString",
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":""})", Case::code,
                   BlockType::code,
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":""}})"},
        ValidBlock{"codeWithoutLanguageIsPlain",
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":null}})",
                   Case::code, BlockType::code,
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":"plain"}})"},
        ValidBlock{"codeWithEmptyValueIsPlain",
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{}})", Case::code,
                   BlockType::code,
                   R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":"plain"}})"},
        ValidBlock{"bulletedItemWithoutOptionals", R"({"id":"b","type":"list","indent":0,)" TEXT_ELEMENTS "}",
                   Case::list, BlockType::list, nullptr},
        ValidBlock{"numberedItemWithMarker",
                   R"({"id":"b","type":"number_list","isFirst":true,"indent":1,"userDeinfedValue":"iv.",)" TEXT_ELEMENTS
                   "}",
                   Case::list, BlockType::numberedList, nullptr},
        ValidBlock{
            "itemMarkerUnderTheCorrectSpellingIsIgnored",
            R"({"id":"b","type":"number_list","indent":0,"userDefinedValue":"iv.","isFirst":null,"elements":[]})",
            Case::list, BlockType::numberedList, R"({"id":"b","type":"number_list","indent":0,"elements":[]})"},
        ValidBlock{"checkedFromABareString",
                   R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":"checked"})",
                   Case::checkbox, BlockType::checkbox,
                   R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"checked"}})"},
        ValidBlock{
            "capitalisedCheckedIsUnchecked",
            R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":"Checked"})", Case::checkbox,
            BlockType::checkbox,
            R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"unchecked"}})"},
        ValidBlock{
            "bareIndeterminateIsUnchecked",
            R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":"indeterminate"})",
            Case::checkbox, BlockType::checkbox,
            R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"unchecked"}})"},
        ValidBlock{
            "emptyStringIsUnchecked", R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":""})",
            Case::checkbox, BlockType::checkbox,
            R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"unchecked"}})"},
        ValidBlock{"checkboxObjectWithOperator",
                   R"({"id":"b","type":"checkbox","indent":0,"elements":[],)"
                   R"("userDefinedValue":{"status":"indeterminate","operatorId":"M-7"}})",
                   Case::checkbox, BlockType::checkbox, nullptr},
        ValidBlock{"checkboxWithNullValue",
                   R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":null})", Case::checkbox,
                   BlockType::checkbox, R"({"id":"b","type":"checkbox","indent":0,"elements":[]})"},
        ValidBlock{"checkboxWithoutValue", R"({"id":"b","type":"checkbox","indent":0,"elements":[]})", Case::checkbox,
                   BlockType::checkbox, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// An embed given as a bare string gets the height 400, while one given as an object without a
// height stays without; the text "250" is written back as the number 250. A bookmark forgives a
// url it can't use: "not a link" as a bare string, and 5 or null as the url, lead to an empty
// value. A file drops a numeric url too, but keeps a relative one such as /files/r.pdf. The
// gallery lists id 2 before id 1 to show that elements aren't sorted.
INSTANTIATE_TEST_SUITE_P(
    Media, DocumentBlockDecoding,
    ::testing::Values(
        ValidBlock{"emptyGallery", R"({"id":"b","type":"gallery","indent":0,"elements":[]})", Case::gallery,
                   BlockType::gallery, nullptr},
        ValidBlock{"galleryKeepsItsOrder",
                   R"({"id":"b","type":"gallery","indent":0,"elements":[)"
                   R"({"id":"2","text":"","type":"image","value":)" IMAGE_DATA R"(},)"
                   R"({"id":"1","text":"","type":"embed","value":)" IMAGE_DATA R"(}]})",
                   Case::gallery, BlockType::gallery, nullptr},
        ValidBlock{"image", R"({"id":"b","type":"image","indent":0,"userDefinedValue":)" IMAGE_DATA "}", Case::image,
                   BlockType::image, nullptr},
        ValidBlock{
            "embedFromABareString",
            R"({"id":"b","type":"embed","indent":0,"userDefinedValue":"https://v.example.com/1"})", Case::embed,
            BlockType::embed,
            R"({"id":"b","type":"embed","indent":0,"userDefinedValue":{"src":"https://v.example.com/1","height":400}})"},
        ValidBlock{"embedWithoutHeight", R"({"id":"b","type":"embed","indent":0,"userDefinedValue":{"src":"s"}})",
                   Case::embed, BlockType::embed, nullptr},
        ValidBlock{"embedWithTextHeight",
                   R"({"id":"b","type":"embed","indent":0,"userDefinedValue":{"src":"s","height":"250"}})", Case::embed,
                   BlockType::embed,
                   R"({"id":"b","type":"embed","indent":0,"userDefinedValue":{"src":"s","height":250}})"},
        ValidBlock{
            "bookmarkFromABareString",
            R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":"https://example.com/a?b=c"})",
            Case::webBookmark, BlockType::webBookmark,
            R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{"url":"https://example.com/a?b=c"}})"},
        ValidBlock{"bookmarkFromAStringThatIsNoURL",
                   R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":"not a link"})", Case::webBookmark,
                   BlockType::webBookmark, R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{}})"},
        ValidBlock{"bookmarkWithoutURL", R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{}})",
                   Case::webBookmark, BlockType::webBookmark, nullptr},
        ValidBlock{"bookmarkWithNumberURL",
                   R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{"url":5}})", Case::webBookmark,
                   BlockType::webBookmark, R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{}})"},
        ValidBlock{"bookmarkWithNullURL",
                   R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{"url":null}})", Case::webBookmark,
                   BlockType::webBookmark, R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":{}})"},
        ValidBlock{"emptyFile", R"({"id":"b","type":"file","indent":0,"userDefinedValue":{}})", Case::file,
                   BlockType::file, nullptr},
        ValidBlock{"fileWithNumberURLAndNullStatus",
                   R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"url":3,"status":null}})", Case::file,
                   BlockType::file, R"({"id":"b","type":"file","indent":0,"userDefinedValue":{}})"},
        ValidBlock{"fullFile",
                   R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"url":"https://f.example.com/r.pdf",)"
                   R"("name":"r.pdf","size":"1.2 MB","status":"uploaded"}})",
                   Case::file, BlockType::file, nullptr},
        ValidBlock{"relativeFileURLIsKept",
                   R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"url":"/files/r.pdf"}})", Case::file,
                   BlockType::file, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A divider drops elements and value, and a reference keeps its id, type and indent but not the
// postId it came with. Progress isn't clamped, so -1.5 comes back as -1.5. Table rows may differ
// in length, here one cell and three. One quote nests three levels: the quote, a task group in it
// and a checkbox in that. Ballots keep the order of their members, M-2 before M-1, and an option
// without votes keeps its empty list.
INSTANTIATE_TEST_SUITE_P(
    PlainAndContainers, DocumentBlockDecoding,
    ::testing::Values(
        ValidBlock{"dividerDropsEverythingElse",
                   R"({"id":"b","type":"hr","indent":0,"elements":[],"userDefinedValue":{"style":"dots"}})",
                   Case::divider, BlockType::divider, R"({"id":"b","type":"hr","indent":0})"},
        ValidBlock{"referenceKeepsNoTarget",
                   R"({"id":"b","type":"reference","indent":0,"userDefinedValue":{"postId":"P-1"}})", Case::reference,
                   BlockType::reference, R"({"id":"b","type":"reference","indent":0})"},
        ValidBlock{"integerProgress", R"({"id":"b","type":"progress","indent":0,"userDefinedValue":{"progress":1}})",
                   Case::progress, BlockType::progress, nullptr},
        ValidBlock{"fractionalProgress",
                   R"({"id":"b","type":"progress","indent":0,"userDefinedValue":{"progress":0.25}})", Case::progress,
                   BlockType::progress, nullptr},
        ValidBlock{"progressOutOfRange",
                   R"({"id":"b","type":"progress","indent":0,"userDefinedValue":{"progress":-1.5}})", Case::progress,
                   BlockType::progress, nullptr},
        ValidBlock{"emptyTable",
                   R"({"id":"b","type":"table","indent":0,"userDefinedValue":{"withHeadings":false,"content":[]}})",
                   Case::table, BlockType::table, nullptr},
        ValidBlock{"raggedTable",
                   R"({"id":"b","type":"table","indent":0,"userDefinedValue":{"withHeadings":true,)"
                   R"("content":[["a"],["b","c","d"]]}})",
                   Case::table, BlockType::table, nullptr},
        ValidBlock{"emptyQuote", R"({"id":"b","type":"quote","indent":0,"blocks":[]})", Case::nestable,
                   BlockType::quote, nullptr},
        ValidBlock{"emptyNest", R"({"id":"b","type":"nest","indent":0,"blocks":[]})", Case::nestable, BlockType::nest,
                   nullptr},
        ValidBlock{
            "quoteHoldingATaskGroup",
            R"({"id":"q","type":"quote","indent":0,"blocks":[)"
            R"({"id":"p","type":"rich_texts","indent":0,)" TEXT_ELEMENTS R"(},)"
            R"({"id":"t","type":"todos","indent":1,"blocks":[)"
            R"({"id":"c","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"checked"}}]}]})",
            Case::nestable, BlockType::quote, nullptr},
        ValidBlock{"voteWithoutBallots", R"({"id":"b","type":"vote","indent":0,"blocks":[],"userDefinedValue":{}})",
                   Case::vote, BlockType::vote, nullptr},
        ValidBlock{"voteWithBallots",
                   R"({"id":"b","type":"vote","indent":0,"blocks":[],)"
                   R"("userDefinedValue":{"optionA":["M-2","M-1"],"optionB":[]}})",
                   Case::vote, BlockType::vote, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failing blocks ----

class DocumentBlockFailure : public ::testing::TestWithParam<FailureCase> {};

// A row passes if decoding fails with both the kind and the path it names, so an error raised at
// the wrong depth counts as a failure as well.
TEST_P(DocumentBlockFailure, FailsWithTheDecodersErrorAtItsPath) { expectFailure<NuvloBlock>(GetParam()); }

// Failures of the keys that blocks share. They show how the kinds of error are told apart: a
// missing key is keyNotFound, null is valueNotFound, a wrong JSON type is typeMismatch, and the
// right type with an impossible value is dataCorrupted, as with an indent of 1.5. Input that is no
// object fails at the root, so its path is empty. The rows for indent and id use hr or reference,
// which need no further keys that could fail first.
INSTANTIATE_TEST_SUITE_P(
    Common, DocumentBlockFailure,
    ::testing::Values(
        FailureCase{"notAnObject", "[]", DecodingErrorKind::typeMismatch, ""},
        FailureCase{"noType", R"({"id":"b","indent":0,"elements":[]})", DecodingErrorKind::keyNotFound, "type"},
        FailureCase{"nullType", R"({"id":"b","type":null,"indent":0,"elements":[]})", DecodingErrorKind::valueNotFound,
                    "type"},
        FailureCase{"numberType", R"({"id":"b","type":9,"indent":0,"elements":[]})", DecodingErrorKind::typeMismatch,
                    "type"},
        FailureCase{"noIndent", R"({"id":"b","type":"hr"})", DecodingErrorKind::keyNotFound, "indent"},
        FailureCase{"textIndent", R"({"id":"b","type":"hr","indent":"0"})", DecodingErrorKind::typeMismatch, "indent"},
        FailureCase{"fractionalIndent", R"({"id":"b","type":"hr","indent":1.5})", DecodingErrorKind::dataCorrupted,
                    "indent"},
        FailureCase{"numberID", R"({"id":5,"type":"hr","indent":0})", DecodingErrorKind::typeMismatch, "id"},
        FailureCase{"noID", R"({"type":"reference","indent":0})", DecodingErrorKind::keyNotFound, "id"}),
    [](const auto& info) { return std::string(info.param.name); });

// A code block must have a value, so leaving it out or sending null fails, whereas a checkbox may
// do without. An unknown status such as "done" is an error inside an object, though an
// unrecognised bare string merely means unchecked. A value that is neither string nor object fails
// at userDefinedValue itself; a wrong member inside the object is reported one step deeper, as in
// userDefinedValue.language. Positions count from zero, so elements[1].type means the second
// element.
INSTANTIATE_TEST_SUITE_P(
    TextBearing, DocumentBlockFailure,
    ::testing::Values(
        FailureCase{"paragraphWithoutElements", R"({"id":"b","type":"rich_texts","indent":0})",
                    DecodingErrorKind::keyNotFound, "elements"},
        FailureCase{"headingWithNullElements", R"({"id":"b","type":"h2","indent":0,"elements":null})",
                    DecodingErrorKind::valueNotFound, "elements"},
        FailureCase{"badElementInAHeading",
                    R"({"id":"b","type":"h2","indent":0,"elements":[{"id":"e","text":"x","type":"text"},{"id":"f"}]})",
                    DecodingErrorKind::keyNotFound, "elements[1].type"},
        FailureCase{"textIsFirst", R"({"id":"b","type":"list","isFirst":"yes","indent":0,"elements":[]})",
                    DecodingErrorKind::typeMismatch, "isFirst"},
        FailureCase{"numberMarker", R"({"id":"b","type":"number_list","indent":0,"userDeinfedValue":2,"elements":[]})",
                    DecodingErrorKind::typeMismatch, "userDeinfedValue"},
        FailureCase{"codeWithoutValue", R"({"id":"b","type":"code","indent":0,"elements":[]})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue"},
        FailureCase{"codeWithNullValue", R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":null})",
                    DecodingErrorKind::valueNotFound, "userDefinedValue"},
        FailureCase{"codeWithNumberValue", R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":1})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"codeWithNumberLanguage",
                    R"({"id":"b","type":"code","indent":0,"elements":[],"userDefinedValue":{"language":1}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.language"},
        FailureCase{"checkboxStatusOfNoCase",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{"status":"done"}})",
                    DecodingErrorKind::dataCorrupted, "userDefinedValue.status"},
        FailureCase{"checkboxWithoutStatus",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":{}})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue.status"},
        FailureCase{"checkboxNumberOperator",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],)"
                    R"("userDefinedValue":{"status":"checked","operatorId":5}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.operatorId"},
        FailureCase{"checkboxNumberValue",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":5})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"checkboxBooleanValue",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":true})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"checkboxArrayValue",
                    R"({"id":"b","type":"checkbox","indent":0,"elements":[],"userDefinedValue":[]})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"}),
    [](const auto& info) { return std::string(info.param.name); });

// An image value with a url alone fails as typeMismatch at userDefinedValue itself, not as
// keyNotFound at an inner key, which sets it apart from the embed without src. A bookmark may have
// an empty object but not a missing or null value. Files take no bare string, unlike embeds and
// bookmarks. In a file a number is forgiven for url but not for name or size, and an unknown
// status fails although null is accepted.
INSTANTIATE_TEST_SUITE_P(
    Media, DocumentBlockFailure,
    ::testing::Values(
        FailureCase{"galleryWithoutElements", R"({"id":"b","type":"gallery","indent":0})",
                    DecodingErrorKind::keyNotFound, "elements"},
        FailureCase{"galleryImageWithoutValue",
                    R"({"id":"b","type":"gallery","indent":0,"elements":[{"id":"i","text":"","type":"image"}]})",
                    DecodingErrorKind::keyNotFound, "elements[0].value"},
        FailureCase{"imageWithoutValue", R"({"id":"b","type":"image","indent":0})", DecodingErrorKind::keyNotFound,
                    "userDefinedValue"},
        FailureCase{"imageWithURLOnly", R"({"id":"b","type":"image","indent":0,"userDefinedValue":{"url":"u"}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"embedWithoutValue", R"({"id":"b","type":"embed","indent":0})", DecodingErrorKind::keyNotFound,
                    "userDefinedValue"},
        FailureCase{"embedWithNullValue", R"({"id":"b","type":"embed","indent":0,"userDefinedValue":null})",
                    DecodingErrorKind::valueNotFound, "userDefinedValue"},
        FailureCase{"embedWithoutSrc", R"({"id":"b","type":"embed","indent":0,"userDefinedValue":{"height":3}})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue.src"},
        FailureCase{"bookmarkWithoutValue", R"({"id":"b","type":"webBookmark","indent":0})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue"},
        FailureCase{"bookmarkWithNull", R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":null})",
                    DecodingErrorKind::valueNotFound, "userDefinedValue"},
        FailureCase{"bookmarkWithNumber", R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":5})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"bookmarkWithBoolean", R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":true})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"bookmarkWithArray", R"({"id":"b","type":"webBookmark","indent":0,"userDefinedValue":[]})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"fileWithoutValue", R"({"id":"b","type":"file","indent":0})", DecodingErrorKind::keyNotFound,
                    "userDefinedValue"},
        FailureCase{"fileAsString", R"({"id":"b","type":"file","indent":0,"userDefinedValue":"https://e.com/f"})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"fileNumberName", R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"name":3}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.name"},
        FailureCase{"fileNumberSize", R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"size":3}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.size"},
        FailureCase{"fileStatusOfNoCase",
                    R"({"id":"b","type":"file","indent":0,"userDefinedValue":{"status":"uploading"}})",
                    DecodingErrorKind::dataCorrupted, "userDefinedValue.status"}),
    [](const auto& info) { return std::string(info.param.name); });

// Progress must be a JSON number, so the text "0.25" fails even though an embed height may be
// text. The paths show how nesting adds up: content[0][1] is the second cell of the first table
// row, a[1] the second entry under option a, and blocks[1].blocks[0].indent belongs to the first
// child of the second block. A vote needs its value, if only an empty object.
INSTANTIATE_TEST_SUITE_P(
    PlainAndContainers, DocumentBlockFailure,
    ::testing::Values(
        FailureCase{"progressAsText",
                    R"({"id":"b","type":"progress","indent":0,"userDefinedValue":{"progress":"0.25"}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.progress"},
        FailureCase{"progressEmpty", R"({"id":"b","type":"progress","indent":0,"userDefinedValue":{}})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue.progress"},
        FailureCase{"progressNull", R"({"id":"b","type":"progress","indent":0,"userDefinedValue":null})",
                    DecodingErrorKind::valueNotFound, "userDefinedValue"},
        FailureCase{"progressMissing", R"({"id":"b","type":"progress","indent":0})", DecodingErrorKind::keyNotFound,
                    "userDefinedValue"},
        FailureCase{
            "tableNumberCell",
            R"({"id":"b","type":"table","indent":0,"userDefinedValue":{"withHeadings":false,"content":[["a",1]]}})",
            DecodingErrorKind::typeMismatch, "userDefinedValue.content[0][1]"},
        FailureCase{"tableWithoutHeadingsFlag",
                    R"({"id":"b","type":"table","indent":0,"userDefinedValue":{"content":[]}})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue.withHeadings"},
        FailureCase{"tableWithoutContent",
                    R"({"id":"b","type":"table","indent":0,"userDefinedValue":{"withHeadings":true}})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue.content"},
        FailureCase{"tableAsList", R"({"id":"b","type":"table","indent":0,"userDefinedValue":[]})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue"},
        FailureCase{"taskWithoutBlocks", R"({"id":"b","type":"todos","indent":0})", DecodingErrorKind::keyNotFound,
                    "blocks"},
        FailureCase{"quoteWithNullBlocks", R"({"id":"b","type":"quote","indent":0,"blocks":null})",
                    DecodingErrorKind::valueNotFound, "blocks"},
        FailureCase{"nestWithObjectBlocks", R"({"id":"b","type":"nest","indent":0,"blocks":{}})",
                    DecodingErrorKind::typeMismatch, "blocks"},
        FailureCase{"voteWithoutBallots", R"({"id":"b","type":"vote","indent":0,"blocks":[]})",
                    DecodingErrorKind::keyNotFound, "userDefinedValue"},
        FailureCase{"voteBallotWithNumber",
                    R"({"id":"b","type":"vote","indent":0,"blocks":[],"userDefinedValue":{"a":["M-1",2]}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.a[1]"},
        FailureCase{"voteBallotAsString",
                    R"({"id":"b","type":"vote","indent":0,"blocks":[],"userDefinedValue":{"a":"M-1"}})",
                    DecodingErrorKind::typeMismatch, "userDefinedValue.a"},
        FailureCase{"badBlockDeepInTheTree",
                    R"({"id":"q","type":"quote","indent":0,"blocks":[{"id":"p","type":"hr","indent":0},)"
                    R"({"id":"t","type":"todos","indent":0,"blocks":[{"id":"x","type":"hr","indent":"0"}]}]})",
                    DecodingErrorKind::typeMismatch, "blocks[1].blocks[0].indent"}),
    [](const auto& info) { return std::string(info.param.name); });

// Instantiated suites are registered with a prefix, such as Common/DocumentBlockFailure, so this
// plain test can use the same suite name.
TEST(DocumentBlockFailure, OneBadBlockFailsTheWholeList) {
    // The first block is valid and the second has an indent of 0.5. The list isn't shortened to
    // the valid part but fails as a whole, and the path starts with the position [1] because there
    // is no enclosing key.
    const auto error = decodingError<std::vector<NuvloBlock>>(
        R"([{"id":"a","type":"hr","indent":0},{"id":"b","type":"hr","indent":0.5}])");
    EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted);
    EXPECT_EQ(nuvlo::core::coding::describe(error.codingPath()), "[1].indent");
}

// ---- Embed heights and decimal integers ----

TEST(DocumentEmbedHeight, ReadsIntegersAndDecimalTextAndDropsOtherText) {
    // Text is read as a decimal integer in full or not at all: a sign and leading zeros are fine,
    // but a space, a unit, a fraction or a number beyond 64 bits leaves the height absent without
    // an error. The JSON number 250.0 counts as 250 since its value is whole.
    const std::pair<const char*, std::optional<std::int64_t>> heights[] = {
        {"250", 250},
        {R"("250")", 250},
        {R"("+7")", 7},
        {R"("-3")", -3},
        {R"("007")", 7},
        {R"("")", std::nullopt},
        {R"(" 250")", std::nullopt},
        {R"("250 ")", std::nullopt},
        {R"("250px")", std::nullopt},
        {R"("2.5")", std::nullopt},
        {R"("abc")", std::nullopt},
        {R"("99999999999999999999")", std::nullopt},
        {"null", std::nullopt},
        {"250.0", 250},
    };
    for (const auto& [height, expected] : heights) {
        const auto value =
            nuvlo::core::coding::decodeJSON<NuvloBlock::EmbedBlockValue>(std::string(R"({"src":"s","height":)") + height + "}");
        EXPECT_EQ(value.height, expected) << height;
    }
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloBlock::EmbedBlockValue>(R"({"src":"s"})").height, std::nullopt);
    // A value made in code has no default height, and the key is then left out; the 400 seen above
    // belongs to embeds decoded from a bare string.
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(NuvloBlock::EmbedBlockValue{.src = "s"}), R"({"src":"s"})");

    // The leniency ends with text. The number 2.5 fails as dataCorrupted, while the string "2.5"
    // above is quietly dropped; a boolean or a list is a typeMismatch.
    for (const auto& [height, kind] :
         {std::pair{"true", DecodingErrorKind::typeMismatch}, std::pair{"2.5", DecodingErrorKind::dataCorrupted},
          std::pair{"[250]", DecodingErrorKind::typeMismatch}}) {
        // c_str() points into a temporary string that lives until the whole call has ended, so the
        // case may hold the pointer during the call but not beyond it. The height doubles as the
        // case name.
        expectFailure<NuvloBlock::EmbedBlockValue>(
            {height, (std::string(R"({"src":"s","height":)") + height + "}").c_str(), kind, "height"});
    }
}

TEST(DocumentDecimalInteger, AcceptsASignAndASCIIDigitsWithinRange) {
    // The limits are tested on both sides: 9223372036854775807 is accepted and one more isn't, and
    // -9223372036854775808 is accepted and one less isn't. The lower limit matters to a parser
    // that gathers the digits first and negates afterwards, since the smallest value has no
    // positive counterpart in 64 bits. Zeros in front don't mean octal, so 000123 is 123. At least
    // one digit is needed, which rules out a lone sign, and a second sign is refused.
    const std::pair<const char*, std::optional<std::int64_t>> texts[] = {
        {"0", 0},
        {"-0", 0},
        {"+42", 42},
        {"000123", 123},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1_000", std::nullopt},
        {"1,000", std::nullopt},
        {"1e3", std::nullopt},
        {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit three
        {" 1", std::nullopt},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(parseDecimalInteger(text), expected) << text;
}

// ---- Kinds read directly ----

TEST(DocumentBlockKinds, KindsReadDirectlyKeepWhateverCodeTheyCarry) {
    // Decoding a kind without the union bypasses the choice by code, so the code is stored but not
    // checked against the kind. Here a ListBlock keeps h1, although the union would have made a
    // headline of the same JSON.
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloBlock::ListBlock>(R"({"id":"b","type":"h1","indent":0,"elements":[]})").type,
              BlockType::h1);
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloBlock::TableBlock>(
                  R"({"id":"b","type":"hr","indent":0,"userDefinedValue":{"withHeadings":false,"content":[]}})")
                  .type,
              BlockType::divider);
    // Through the union this JSON would fail, because vote needs a userDefinedValue; a TaskBlock
    // doesn't ask for one.
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloBlock::TaskBlock>(R"({"id":"b","type":"vote","indent":0,"blocks":[]})").type,
              BlockType::vote);
    EXPECT_EQ(
        nuvlo::core::coding::decodeJSON<NuvloBlock::GalleryBlock>(R"({"id":"b","type":"embed","indent":0,"elements":[]})").type,
        BlockType::embed);
}

TEST(DocumentBlockKinds, MadeInCodeTheyCarryTheirOwnCode) {
    // Each default-made block must carry a code that selects its own case in the table above; with
    // another code, its JSON would be taken for a different kind.
    EXPECT_EQ(NuvloBlock::TextBlock{}.type, BlockType::richText);
    EXPECT_EQ(NuvloBlock::CodeBlock{}.type, BlockType::code);
    EXPECT_EQ(NuvloBlock::ChecklistBlock{}.type, BlockType::checkbox);
    EXPECT_EQ(NuvloBlock::GalleryBlock{}.type, BlockType::gallery);
    EXPECT_EQ(NuvloBlock::EmbedBlock{}.type, BlockType::embed);
    EXPECT_EQ(NuvloBlock::FileBlock{}.type, BlockType::file);
    EXPECT_EQ(NuvloBlock::ProgressBlock{}.type, BlockType::progress);
    EXPECT_EQ(NuvloBlock::TableBlock{}.type, BlockType::table);
    EXPECT_EQ(NuvloBlock::TaskBlock{}.type, BlockType::todos);
    EXPECT_EQ(NuvloBlock::VoteBlock{}.type, BlockType::vote);
    EXPECT_EQ(NuvloBlock::CheckboxBlockValue{}.status, NuvloBlock::CheckboxBlockValue::CheckboxStatus::unchecked);
    EXPECT_EQ(NuvloBlock::CheckboxBlockValue{}.operatorID, std::nullopt);

    // The caller passes no status; the factory sets it to uploaded. The star dereferences the
    // parse result without a check, so the literal has to be a URL that parses.
    const auto file =
        NuvloBlock::FileBlockValue::uploadedFile(*URL::parse("https://f.example.com/a.pdf"), "a.pdf", "3 KB");
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(file),
              R"({"url":"https://f.example.com/a.pdf","name":"a.pdf","size":"3 KB","status":"uploaded"})");
    // Without a URL the value is an empty object, the same form that a bookmark with an unusable
    // url is reduced to.
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(NuvloBlock::WebBookmarkBlockValue{}), "{}");

    const auto first = NuvloBlock::HeadlineBlock::withText("h", BlockType::h4, 2, "Title");
    const auto second = NuvloBlock::HeadlineBlock::withText("h", BlockType::h4, 2, "Title");
    EXPECT_EQ(first.type, BlockType::h4);
    EXPECT_EQ(first.indent, 2);
    // ASSERT stops the test here, since the element access that follows would read past the end of
    // an empty list; the null check below guards the dereferences in the same way.
    ASSERT_EQ(first.elements.size(), 1u);
    const auto* text = first.elements[0].as<NuvloElement::TextElement>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Title");
    EXPECT_EQ(text->type, NuvloElement::ElementType::text);
    // No element id is passed in, so withText has to make one, and a new one per call: otherwise
    // two headings made from the same arguments would have elements that share an id.
    EXPECT_TRUE(isFreshID(text->id));
    EXPECT_NE(first.elements[0].id(), second.elements[0].id());
}

}  // namespace
