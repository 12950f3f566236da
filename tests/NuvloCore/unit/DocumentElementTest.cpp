/*
 * Checks how NuvloElement, a union of element kinds, is read from and written to JSON, and how its
 * text, equality and hash behave. The type code in the JSON selects the kind, and the kind decides
 * which keys are required and which are written back. Tables of valid and failing input run
 * through shared checks, the failing ones also fixing the error's kind and path. Later tests read
 * single kinds directly, without that selection, or build elements in code, where the stored code
 * may disagree with the kind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

#include "DocumentTestSupport.h"
#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace {

using namespace nuvlo::core;
using namespace nuvlo::testing;
using nuvlo::core::coding::DecodingErrorKind;
using Case = NuvloElement::Case;
using ElementType = NuvloElement::ElementType;

// ---- Element type codes ----

TEST(DocumentElementType, EveryCodeTravelsExactlyAndBack) {
    // The spellings mix snake case (line_through) and camel case (linkToPost), so a code cannot be
    // derived from the enumerator's name. They are the stored form, and changing one would make
    // existing documents unreadable.
    const std::pair<ElementType, const char*> codes[] = {
        {ElementType::text, "text"},
        {ElementType::inlineCode, "inline_code"},
        {ElementType::user, "user"},
        {ElementType::bold, "bold"},
        {ElementType::italic, "italic"},
        {ElementType::underline, "underline"},
        {ElementType::highlight, "highlight"},
        {ElementType::subscript, "subscript"},
        {ElementType::superscript, "superscript"},
        {ElementType::lineThrough, "line_through"},
        {ElementType::url, "url"},
        {ElementType::image, "image"},
        {ElementType::embed, "embed"},
        {ElementType::escape, "escape"},
        {ElementType::math, "math"},
        {ElementType::linkToPost, "linkToPost"},
        {ElementType::link, "link"},
        {ElementType::colored, "colored"},
        {ElementType::backgroundColored, "backgroundColored"},
        {ElementType::smartText, "smart_text"},
    };
    // Goes through both the raw value functions and the JSON coder, so the two cannot drift apart.
    for (const auto& [type, code] : codes) {
        EXPECT_EQ(element::rawValue(type), code);
        EXPECT_EQ(element::elementTypeFromRawValue(code), type);
        EXPECT_EQ(nuvlo::core::coding::encodeJSON(type), "\"" + std::string(code) + "\"");
        EXPECT_EQ(nuvlo::core::coding::decodeJSON<ElementType>("\"" + std::string(code) + "\""), type);
    }
    // Near misses have to fail: there is no case folding and no conversion between the two
    // spelling styles. A string that is not a code is dataCorrupted, whereas a value that is not a
    // string, like the 3 below, is a typeMismatch.
    for (const char* wrong : {"inlineCode", "Text", "INLINE_CODE", "lineThrough", "smartText", ""}) {
        EXPECT_EQ(element::elementTypeFromRawValue(wrong), std::nullopt) << wrong;
        const auto error = decodingError<ElementType>("\"" + std::string(wrong) + "\"");
        EXPECT_EQ(error.kind(), DecodingErrorKind::dataCorrupted) << wrong;
    }
    EXPECT_EQ(decodingError<ElementType>("3").kind(), DecodingErrorKind::typeMismatch);
}

// ---- Valid elements through the union ----

struct ValidElement {
    // Used as the test's name suffix, so it must be unique among the rows and valid as a
    // GoogleTest name.
    const char* name;
    const char* json;
    Case kind;
    // Kept apart from the kind because several codes share one: "escape" and "math" both select
    // Case::text, and the code must survive so that it can be written back.
    ElementType type;
    const char* encoded;  // nullptr: the input itself
};

// Lets GoogleTest print a failing row by its name; it has to stay in the namespace of ValidElement
// to be found.
void PrintTo(const ValidElement& valid, std::ostream* out) { *out << valid.name; }

class DocumentElementDecoding : public ::testing::TestWithParam<ValidElement> {};

TEST_P(DocumentElementDecoding, SelectsTheKindKeepsTheCodeAndEncodesItsOwnKeys) {
    const auto& valid = GetParam();
    const auto element = nuvlo::core::coding::decodeJSON<NuvloElement>(valid.json);
    EXPECT_EQ(element.kind(), valid.kind);
    EXPECT_EQ(element.type(), valid.type);
    const auto encoded = nuvlo::core::coding::encodeJSON(element);
    // The expected text is put into canonical form first, so spacing in the table does not matter.
    // Rows where reading drops something give their own expected output.
    EXPECT_EQ(encoded, canonicalJSON(valid.encoded ? valid.encoded : valid.json));
    // Reading the output again must give an equal element, which shows that the written keys hold
    // everything the element keeps.
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement>(encoded), element);
}

// A null user value is read as absent and left out again, while an empty string is kept. A url's
// value is not checked for being a URL. Codes such as bold and inline_code select the nestable
// kind, which has no text of its own, so a "text" key beside them is lost. Keys a kind does not
// declare are dropped, also inside a value object such as that of "colored".
INSTANTIATE_TEST_SUITE_P(
    Kinds, DocumentElementDecoding,
    ::testing::Values(
        ValidElement{"text", R"({"id":"e1","text":"hi","type":"text"})", Case::text, ElementType::text, nullptr},
        ValidElement{"escape", R"({"id":"e1","text":"*","type":"escape"})", Case::text, ElementType::escape, nullptr},
        ValidElement{"math", R"({"id":"e1","text":"x^2","type":"math"})", Case::text, ElementType::math, nullptr},
        ValidElement{"linkToPost", R"({"id":"e1","text":"post","type":"linkToPost"})", Case::text,
                     ElementType::linkToPost, nullptr},
        ValidElement{"smartText", R"({"id":"e1","text":"s","type":"smart_text"})", Case::text, ElementType::smartText,
                     nullptr},
        ValidElement{"textDropsUndeclaredKeys", R"({"value":"v","id":"e1","bold":true,"text":"hi","type":"text"})",
                     Case::text, ElementType::text, R"({"id":"e1","text":"hi","type":"text"})"},
        ValidElement{"userWithValue", R"({"id":"u","text":"@ann","type":"user","value":"M-1"})", Case::user,
                     ElementType::user, nullptr},
        ValidElement{"userWithoutValue", R"({"id":"u","text":"@ann","type":"user"})", Case::user, ElementType::user,
                     nullptr},
        ValidElement{"userWithNullValue", R"({"id":"u","text":"@ann","type":"user","value":null})", Case::user,
                     ElementType::user, R"({"id":"u","text":"@ann","type":"user"})"},
        ValidElement{"userWithEmptyValue", R"({"id":"u","text":"@ann","type":"user","value":""})", Case::user,
                     ElementType::user, nullptr},
        ValidElement{"url", R"({"id":"l","text":"site","type":"url","value":"not even a url"})", Case::url,
                     ElementType::url, nullptr},
        ValidElement{"imageThreeKeys", R"({"id":"i","text":"","type":"image","value":{"id":"d","url":"u","name":"n"}})",
                     Case::image, ElementType::image, nullptr},
        ValidElement{"imageSizesStayFloating",
                     R"({"id":"i","text":"","type":"image","value":{"id":"d","url":"u","name":"n","uploaded":true,)"
                     R"("uploadFailed":false,"naturalWidth":640,"naturalHeight":480.5}})",
                     Case::image, ElementType::image, nullptr},
        ValidElement{"embed", R"({"id":"m","text":"video","type":"embed","value":{"id":"d","url":"u","name":"n"}})",
                     Case::embed, ElementType::embed, nullptr},
        ValidElement{"boldDropsItsText",
                     R"({"id":"b","text":"ignored","type":"bold","elements":[{"id":"t","text":"x","type":"text"}]})",
                     Case::nestable, ElementType::bold,
                     R"({"id":"b","type":"bold","elements":[{"id":"t","text":"x","type":"text"}]})"},
        ValidElement{"inlineCodeIsNestable", R"({"id":"c","type":"inline_code","elements":[]})", Case::nestable,
                     ElementType::inlineCode, nullptr},
        ValidElement{"underline", R"({"id":"n","type":"underline","elements":[]})", Case::nestable,
                     ElementType::underline, nullptr},
        ValidElement{"lineThrough", R"({"id":"n","type":"line_through","elements":[]})", Case::nestable,
                     ElementType::lineThrough, nullptr},
        ValidElement{"coloredDropsExtraValueKeys",
                     R"({"id":"c","type":"colored","value":{"color":"#f00","alpha":1},"elements":[]})", Case::colored,
                     ElementType::colored, R"({"id":"c","type":"colored","value":{"color":"#f00"},"elements":[]})"},
        ValidElement{"backgroundColored",
                     R"({"id":"c","type":"backgroundColored","value":{"backgroundColor":"yellow"},"elements":[]})",
                     Case::backgroundColored, ElementType::backgroundColored, nullptr},
        ValidElement{"link",
                     R"({"id":"k","text":"docs","type":"link","value":"https://example.com",)"
                     R"("elements":[{"id":"t","text":"other","type":"text"}]})",
                     Case::link, ElementType::link, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Failing elements ----

class DocumentElementFailure : public ::testing::TestWithParam<FailureCase> {};

// The path in each row counts from the decoded root, so "" means the root value itself was wrong.
TEST_P(DocumentElementFailure, FailsWithTheDecodersErrorAtItsPath) { expectFailure<NuvloElement>(GetParam()); }

// A missing key gives keyNotFound, a null valueNotFound, and a wrong JSON type typeMismatch. The
// image value is the exception: each bad shape, null and an object lacking keys included, is a
// typeMismatch at "value", with no deeper path. The last row shows how a path grows through
// nesting: the second child of the first child is reported as elements[0].elements[1].text.
INSTANTIATE_TEST_SUITE_P(
    Errors, DocumentElementFailure,
    ::testing::Values(
        FailureCase{"noType", R"({"id":"e","text":"a"})", DecodingErrorKind::keyNotFound, "type"},
        FailureCase{"nullType", R"({"id":"e","text":"a","type":null})", DecodingErrorKind::valueNotFound, "type"},
        FailureCase{"numberType", R"({"id":"e","text":"a","type":1})", DecodingErrorKind::typeMismatch, "type"},
        FailureCase{"notAnObject", R"(["text"])", DecodingErrorKind::typeMismatch, ""},
        FailureCase{"textWithoutID", R"({"text":"a","type":"text"})", DecodingErrorKind::keyNotFound, "id"},
        FailureCase{"textWithNumberText", R"({"id":"e","text":5,"type":"text"})", DecodingErrorKind::typeMismatch,
                    "text"},
        FailureCase{"urlWithoutValue", R"({"id":"e","text":"a","type":"url"})", DecodingErrorKind::keyNotFound,
                    "value"},
        FailureCase{"urlWithNullValue", R"({"id":"e","text":"a","type":"url","value":null})",
                    DecodingErrorKind::valueNotFound, "value"},
        FailureCase{"inlineCodeWithoutElements", R"({"id":"e","type":"inline_code"})", DecodingErrorKind::keyNotFound,
                    "elements"},
        FailureCase{"nestableWithoutElements", R"({"id":"e","type":"italic","text":"x"})",
                    DecodingErrorKind::keyNotFound, "elements"},
        FailureCase{"coloredWithoutValue", R"({"id":"e","type":"colored","elements":[]})",
                    DecodingErrorKind::keyNotFound, "value"},
        FailureCase{"coloredValueWithoutColor", R"({"id":"e","type":"colored","value":{},"elements":[]})",
                    DecodingErrorKind::keyNotFound, "value.color"},
        FailureCase{"linkWithoutText", R"({"id":"e","type":"link","value":"v","elements":[]})",
                    DecodingErrorKind::keyNotFound, "text"},
        FailureCase{"linkWithoutValue", R"({"id":"e","text":"t","type":"link","elements":[]})",
                    DecodingErrorKind::keyNotFound, "value"},
        FailureCase{"linkWithoutElements", R"({"id":"e","text":"t","type":"link","value":"v"})",
                    DecodingErrorKind::keyNotFound, "elements"},
        FailureCase{"imageWithUrlOnly", R"({"id":"e","text":"","type":"image","value":{"url":"u"}})",
                    DecodingErrorKind::typeMismatch, "value"},
        FailureCase{"imageWithNumber", R"({"id":"e","text":"","type":"image","value":3})",
                    DecodingErrorKind::typeMismatch, "value"},
        FailureCase{"imageWithArray", R"({"id":"e","text":"","type":"image","value":["u"]})",
                    DecodingErrorKind::typeMismatch, "value"},
        FailureCase{"imageWithNull", R"({"id":"e","text":"","type":"image","value":null})",
                    DecodingErrorKind::typeMismatch, "value"},
        FailureCase{"childDeepInside",
                    R"({"id":"a","type":"bold","elements":[{"id":"b","type":"italic","elements":[)"
                    R"({"id":"c","text":"x","type":"text"},{"id":"d","text":5,"type":"text"}]}]})",
                    DecodingErrorKind::typeMismatch, "elements[0].elements[1].text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DocumentElementFailure, ImageValueMismatchHasItsOwnText) {
    // The value may be a string or a complete image object. When neither fits, one fixed message
    // replaces the separate errors, so even an object that merely lacks keys reports a type
    // mismatch.
    for (const char* value : {R"({"url":"u"})", "3", "[]", "null", "true"}) {
        const auto error = decodingError<NuvloElement::ImageElementValue>(value);
        EXPECT_EQ(error.kind(), DecodingErrorKind::typeMismatch) << value;
        EXPECT_EQ(error.debugDescription(), "[ImageElementValue] Type is not matched") << value;
    }
}

TEST(DocumentElementFailure, AListFailsAsAWhole) {
    // The first element is valid, but the list does not return it: one bad entry fails the whole
    // decode, and the path names its index, 1.
    const auto error = decodingError<std::vector<NuvloElement>>(
        R"([{"id":"a","text":"ok","type":"text"},{"id":"b","text":"no"}])");
    EXPECT_EQ(error.kind(), DecodingErrorKind::keyNotFound);
    EXPECT_EQ(nuvlo::core::coding::describe(error.codingPath()), "[1].type");
}

// ---- Values ----

TEST(DocumentImageElementValue, BareStringMakesAnUploadedLookingImageWithAFreshID) {
    // A bare string is taken as the URL of an image. The other fields are filled in, with an empty
    // name and both flags present and false.
    const auto value = nuvlo::core::coding::decodeJSON<NuvloElement::ImageElementValue>(R"("https://cdn.example.com/a.png")");
    ASSERT_EQ(value.kind(), NuvloElement::ImageElementValue::Case::air);
    const auto& image = *value.air();
    EXPECT_TRUE(isFreshID(image.id));
    EXPECT_EQ(image.url, "https://cdn.example.com/a.png");
    EXPECT_EQ(image.name, "");
    EXPECT_EQ(image.uploaded, false);
    EXPECT_EQ(image.uploadFailed, false);
    EXPECT_FALSE(image.naturalWidth.has_value());
    // It is written back as a full object, not as the string it came from. The id made while
    // reading is included, and the sizes are left out because they are absent.
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(value), R"({"id":")" + image.id +
                                             R"(","url":"https://cdn.example.com/a.png","name":"",)"
                                             R"("uploaded":false,"uploadFailed":false})");
    // Each decode of the same string makes a new id, so two reads of one such document are not
    // equal until it has been written in the object form.
    EXPECT_NE(nuvlo::core::coding::decodeJSON<NuvloElement::ImageElementValue>(R"("https://cdn.example.com/a.png")").air()->id,
              image.id);
}

TEST(DocumentImageElementValue, LocalImageIsWrittenAsAPlaceholderAndComparedByIdentity) {
    // One pixel with four bytes. The pointer is shared, which matters for the comparisons below.
    auto pixels = std::make_shared<const RGBAImage>(RGBAImage{1, 1, {0, 0, 0, 255}});
    const NuvloElement::ImageElementValue local =
        NuvloElement::LocalImageData{.filename = "shot.png", .image = pixels, .naturalWidth = 1, .naturalHeight = 1};

    // Each encoding of a local image makes a new id, so encoding the same value twice gives
    // different text. Neither the pixels, the file name nor the sizes are written: the result
    // reads back as an image with an empty URL and name.
    const auto first = nuvlo::core::coding::decodeJSON<NuvloElement::ImageData>(nuvlo::core::coding::encodeJSON(local));
    const auto second = nuvlo::core::coding::decodeJSON<NuvloElement::ImageData>(nuvlo::core::coding::encodeJSON(local));
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(isFreshID(first.id));
    EXPECT_EQ(first.url, "");
    EXPECT_EQ(first.name, "");
    EXPECT_EQ(first.uploaded, false);
    EXPECT_EQ(first.uploadFailed, false);
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(local).find("naturalWidth"), std::string::npos);

    // Holds the same bytes in another object. Equality looks at which image object is held, not at
    // its pixels, so a copy of the value that shares the pointer is equal and this one is not.
    auto samePixelsElsewhere = std::make_shared<const RGBAImage>(*pixels);
    auto sameObject = local;
    auto otherObject = local;
    std::get<NuvloElement::LocalImageData>(otherObject.storage).image = samePixelsElsewhere;
    EXPECT_EQ(sameObject, local);
    EXPECT_EQ(hashValues(sameObject), hashValues(local));
    EXPECT_NE(otherObject, local);

    // Matches the local image in name and sizes, yet must differ, because it is another case of
    // the union.
    const NuvloElement::ImageElementValue air =
        NuvloElement::ImageData{.id = "", .url = "", .name = "shot.png", .naturalWidth = 1, .naturalHeight = 1};
    EXPECT_NE(air, local);
}

TEST(DocumentColorValues, ReadTheirOneKey) {
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement::ColoredElementValue>(R"({"color":"red"})").color, "red");
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement::BackgroundColoredElementValue>(R"({"backgroundColor":"#fff"})")
                  .backgroundColor,
              "#fff");
    // The two colour values do not accept each other's key: "color" given to the background value
    // fails with backgroundColor missing.
    expectFailure<NuvloElement::ColoredElementValue>({"empty", "{}", DecodingErrorKind::keyNotFound, "color"});
    expectFailure<NuvloElement::BackgroundColoredElementValue>(
        {"colorKey", R"({"color":"red"})", DecodingErrorKind::keyNotFound, "backgroundColor"});
}

// ---- Kinds read directly ----

TEST(DocumentElementKinds, KindsReadDirectlyKeepWhateverCodeTheyCarry) {
    const char* embedObject = R"({"id":"m","text":"","type":"embed","value":{"id":"d","url":"u","name":"n"}})";
    // Read directly, ImageElement accepts the code "embed" and keeps it. Through the union, the
    // same text selects the embed case.
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement::ImageElement>(embedObject).type, ElementType::embed);
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement>(embedObject).kind(), Case::embed);

    // Read directly, this kind takes an image-like value, here a bare string that becomes a URL.
    // The union treats the same code differently: there inline_code is nestable and needs
    // "elements".
    const auto code = nuvlo::core::coding::decodeJSON<NuvloElement::InlineCodeElement>(
        R"({"id":"c","text":"x","type":"inline_code","value":"https://e.com/c.png"})");
    EXPECT_EQ(code.type, ElementType::inlineCode);
    EXPECT_EQ(code.value.air()->url, "https://e.com/c.png");
    expectFailure<NuvloElement::InlineCodeElement>(
        {"noValue", R"({"id":"c","text":"x","type":"inline_code"})", DecodingErrorKind::keyNotFound, "value"});

    // The text of a bold element survives a direct read, whereas the union reads bold as nestable
    // and drops it.
    const char* bold = R"({"id":"b","text":"kept","type":"bold","elements":[{"id":"t","text":"x","type":"text"}]})";
    EXPECT_EQ(reencode<NuvloElement::BoldElement>(bold), canonicalJSON(bold));
    EXPECT_EQ(nuvlo::core::coding::decodeJSON<NuvloElement::BoldElement>(bold).text, "kept");
}

TEST(DocumentElementKinds, AStoredCodeThatSelectsAnotherKindDoesNotComeBack) {
    // The element is a text kind carrying the code "url". Encoding writes the text kind's keys
    // with that code, so there is no "value"; decoding then selects the url kind by the code and
    // fails for lack of it.
    const NuvloElement asURL = NuvloElement::TextElement{.id = "t", .text = "a", .type = ElementType::url};
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(asURL), R"({"id":"t","text":"a","type":"url"})");
    // The temporary string behind c_str() lives until the end of this full expression, so the call
    // must use the pointer before it returns.
    expectFailure<NuvloElement>({"url", nuvlo::core::coding::encodeJSON(asURL).c_str(), DecodingErrorKind::keyNotFound, "value"});

    // The same mismatch with another code: "bold" selects the nestable kind, which asks for
    // "elements".
    const NuvloElement asBold = NuvloElement::TextElement{.id = "t", .text = "a", .type = ElementType::bold};
    expectFailure<NuvloElement>(
        {"bold", nuvlo::core::coding::encodeJSON(asBold).c_str(), DecodingErrorKind::keyNotFound, "elements"});

    // "math" belongs to the text kind itself, so this code survives the round trip unchanged.
    const NuvloElement math = nuvlo::core::coding::decodeJSON<NuvloElement>(R"({"id":"t","text":"x","type":"math"})");
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(math), R"({"id":"t","text":"x","type":"math"})");
}

TEST(DocumentElementKinds, MadeInCode) {
    const NuvloElement::ImageData air{.id = "d", .url = "u", .name = "n", .uploaded = true, .uploadFailed = false};
    // Text and type are left out on purpose: the defaults have to be an empty text and the image
    // code, or the element would be written with a code that selects another kind.
    const NuvloElement::ImageElement image{.id = "i", .value = air};
    EXPECT_EQ(image.text, "");
    EXPECT_EQ(image.type, ElementType::image);
    EXPECT_EQ(NuvloElement(image).text(), "");
    EXPECT_FALSE(air.naturalWidth.has_value());

    const NuvloElement::UserElement user{.id = "u", .text = "@ann"};
    EXPECT_EQ(user.type, ElementType::user);

    // Equal input gives equal text but a new id on each call, so the two lists differ at first.
    const auto first = makeTextElements("same");
    const auto second = makeTextElements("same");
    ASSERT_EQ(first.size(), 1u);
    const auto* text = first[0].as<NuvloElement::TextElement>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "same");
    EXPECT_EQ(text->type, ElementType::text);
    EXPECT_TRUE(isFreshID(text->id));
    EXPECT_NE(first[0].id(), second[0].id());
    auto sameID = second;
    // Copying the id across makes the lists equal, which shows that the id was the one difference
    // and that it takes part in equality. as() gives a pointer into the element, so the write
    // changes the list.
    sameID[0].as<NuvloElement::TextElement>()->id = text->id;
    EXPECT_EQ(sameID, first);
}

// ---- Text of elements ----

NuvloElement text(const char* id, const char* content) { return NuvloElement::TextElement{id, content}; }

// The id is always "n", so elements made here differ only in type and children.
NuvloElement nestable(ElementType type, std::vector<NuvloElement> children) {
    return NuvloElement::NestableElement{.id = "n", .type = type, .elements = std::move(children)};
}

TEST(DocumentElementText, JoinsStoredTextsEndToEndAndTakesALinksOwnText) {
    // Adds up to "a", then "b" and "c" from the nested styles, then "d". The link supplies its own
    // text; its child "e" is not read, or the result would end in "de".
    const std::vector<NuvloElement> list{
        text("1", "a"), nestable(ElementType::bold, {text("2", "b"), nestable(ElementType::italic, {text("3", "c")})}),
        NuvloElement::LinkElement{.id = "4", .text = "d", .value = "https://e.com", .elements = {text("5", "e")}}};
    EXPECT_EQ(textOf(list), "abcd");
    EXPECT_EQ(textOf({}), "");
    EXPECT_EQ(nestable(ElementType::bold, {}).text(), "");

    // Pieces are joined without inserted spaces, so the spaces seen in the result come from the
    // texts themselves.
    const auto bold =
        nestable(ElementType::bold,
                 {text("1", "Hello "), nestable(ElementType::italic, {text("2", "big"), text("3", " world")})});
    EXPECT_EQ(bold.text(), "Hello big world");
    EXPECT_EQ(bold.description(), "Hello big world");

    // The first link has an empty text, and its child "hidden" is not used in its place. The
    // colour value adds nothing either, so "shown" is all that remains.
    const NuvloElement colored = NuvloElement::ColoredElement{
        .id = "c",
        .value = {"red"},
        .elements = {NuvloElement::LinkElement{.id = "l", .text = "", .value = "v", .elements = {text("x", "hidden")}},
                     NuvloElement::LinkElement{.id = "m", .text = "shown", .value = "v", .elements = {}}}};
    EXPECT_EQ(colored.text(), "shown");
}

// ---- Equality and hashing ----

TEST(DocumentElementEquality, FollowsCaseAndEveryStoredFieldInOrder) {
    // Both have the same id, text and code, but one is a text kind and the other a url kind.
    // Equality must look at the case, not just at the fields they share.
    const NuvloElement asText = NuvloElement::TextElement{.id = "e", .text = "a", .type = ElementType::url};
    const NuvloElement asURL = NuvloElement::URLElement{.id = "e", .text = "a", .type = ElementType::url, .value = ""};
    EXPECT_NE(asText, asURL);

    const auto ab = nestable(ElementType::bold, {text("1", "a"), text("2", "b")});
    // Same children in the other order: position counts, so the two are unequal.
    const auto ba = nestable(ElementType::bold, {text("2", "b"), text("1", "a")});
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab, nestable(ElementType::bold, {text("1", "a"), text("2", "b")}));
    // Compares the hashes of two separately built equal elements. Equal values have to hash alike,
    // or hashed containers would hold duplicates.
    EXPECT_EQ(std::hash<NuvloElement>{}(ab),
              std::hash<NuvloElement>{}(nestable(ElementType::bold, {text("1", "a"), text("2", "b")})));

    // An absent value and an empty one are different states, as in the JSON, where the first is
    // omitted and the second written. The hash has to take in whether the value is present, since
    // both would otherwise contribute no characters.
    const NuvloElement absent = NuvloElement::UserElement{.id = "u", .text = "@a"};
    const NuvloElement empty = NuvloElement::UserElement{.id = "u", .text = "@a", .value = ""};
    EXPECT_NE(absent, empty);
    EXPECT_NE(hashValues(absent), hashValues(empty));

    // Seven entries go in and ab appears twice, so six remain. This needs the hash and equality to
    // agree for each of them.
    std::unordered_set<NuvloElement> set{ab, ba, asText, asURL, absent, empty, ab};
    EXPECT_EQ(set.size(), 6u);
}

}  // namespace
