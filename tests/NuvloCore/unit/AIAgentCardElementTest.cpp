/*
 * These tests pin down how card elements are read from JSON into a variant with one case per kind,
 * and how they are written back. The type key selects the case; a type that has no case is
 * reported on standard output and kept with its whole JSON. Known kinds keep just the fields they
 * know. The rest covers error paths through nested children, identifiers for elements built in
 * code, and comparison and hashing, where local images go by identity.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AIAgentTestSupport.h"
#include "NuvloCore/AIAgent/CardElement.h"

namespace {

using namespace aiagent_test;
using nuvlo::core::CardElement;
using nuvlo::core::RGBAImage;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using ElementType = CardElement::ElementType;

// Positions of the cases in CardElement::Value.
enum Case { text, button, group, input, textarea, link, image, icon, nuvloContent, toggleList, unsupported };

// One kind of element as JSON text with the variant case it must decode to. The name goes into the
// trace, so a failure in the shared loop tells which sample it was.
struct KindSample {
    std::string name;
    std::string json;  // in wire key order
    Case expected;
};

// Each text is exactly what the encoder must give back, so optional parts appear both present and
// left out. Two type names differ from their case names: "elements" gives group and "card" gives
// nuvloContent.
const std::vector<KindSample> kKindSamples = {
    {"text", R"({"id":"t1","type":"text","args":{"text":"Hello *there*"}})", text},
    {"textWithoutId", R"({"type":"text","args":{"text":"Hello"}})", text},
    {"textWithoutArgs", R"({"id":"t1","type":"text"})", text},
    {"button", R"({"id":"b1","type":"button","args":{}})", button},
    {"group", R"({"id":"g1","type":"elements","children":[{"type":"text","args":{"text":"x"}}]})", group},
    {"emptyGroup", R"({"id":"g1","type":"elements","args":{},"children":[]})", group},
    {"input", R"({"id":"i1","type":"input","args":{"value":"v","placeholder":"Name","disabled":false}})", input},
    {"textarea", R"({"id":"a1","type":"textarea","args":{"value":""}})", textarea},
    {"link", R"({"id":"l1","type":"link","args":{"text":"Open","href":"https://docs.example/a?b=1"}})", link},
    {"image",
     R"({"id":"m1","type":"image","args":{"url":"https://cdn.example/a.png","size":48.5,"text":"alt",)"
     R"("rounded":true,"bordered":false}})",
     image},
    {"icon", R"({"id":"c1","type":"icon","args":{"icon":"loading","color":"#fff","size":"small"}})", icon},
    {"card", R"({"id":"p1","type":"card","args":{"value":)" + kPost + R"(,"hideAvatar":true}})", nuvloContent},
    {"cardWithoutArgs", R"({"id":"p1","type":"card"})", nuvloContent},
    {"toggleList",
     R"({"id":"o1","type":"toggleList","args":{"value":true,"text":"More"},"children":[{"id":"b2","type":"button"}]})",
     toggleList},
    {"toggleListWithoutChildren", R"({"id":"o1","type":"toggleList","args":{"value":false}})", toggleList},
};

// Checks the case by its position in the variant, then the text, then the value after a second
// decoding. A text element read without an id must be written without one, although an element
// built in code gets a fresh id.
TEST(AIAgentCardElement, EachKindDecodesToItsCaseAndWritesBackWhatItKnows) {
    for (const auto& sample : kKindSamples) {
        SCOPED_TRACE(sample.name);
        const auto element = decodeJSON<CardElement>(sample.json);
        EXPECT_EQ(element.value.index(), static_cast<std::size_t>(sample.expected));
        EXPECT_EQ(encodeJSON(element), sample.json);
        EXPECT_EQ(decodeJSON<CardElement>(encodeJSON(element)), element);
    }
}

TEST(AIAgentCardElement, KindsKeepTheirFieldsAndIgnoreUnknownKeys) {
    const auto image = decodeJSON<CardElement>(
        R"({"id":"m1","type":"image","extra":1,"args":{"urlString":"ignored","url":"https://cdn.example/a.png"}})");
    // Images are a variant within a variant: the outer case says that it is an image, the inner
    // one whether it is an air image or a local one, hence the two steps.
    const auto& air = std::get<CardElement::AirImageElement>(std::get<CardElement::ImageElement>(image.value).value);
    EXPECT_EQ(air.args->urlString, "https://cdn.example/a.png");
    // The unknown key "extra" and the stray "urlString" are gone, because a known kind writes only
    // its own fields; the field urlString goes by "url" in JSON.
    EXPECT_EQ(encodeJSON(image), R"({"id":"m1","type":"image","args":{"url":"https://cdn.example/a.png"}})");

    const auto withoutId = decodeJSON<CardElement>(R"({"type":"text","args":{"text":"Hi"}})");
    EXPECT_FALSE(std::get<CardElement::TextElement>(withoutId.value).id);

    const auto card = decodeJSON<CardElement>(R"({"id":"p1","type":"card","args":{"value":)" + kPost + "}}");
    const auto& content = std::get<CardElement::NuvloContentElement>(card.value);
    EXPECT_EQ(content.args->value, decodeJSON<nuvlo::core::NuvloData>(kPost));
    EXPECT_FALSE(content.args->hideAvatar);

    const auto toggle = decodeJSON<CardElement>(R"({"id":"o1","type":"toggleList","children":null})");
    // For a toggle list, children set to null counts as absent. A group is stricter: leaving its
    // children out is an error.
    EXPECT_FALSE(std::get<CardElement::ToggleListElement>(toggle.value).children);
}

TEST(AIAgentCardElement, ArgumentsWithoutFieldsArePresentForAnyNonNullValue) {
    for (const char* type : {"button", "elements"}) {
        // These kinds have no argument fields, so what args holds is not examined: any value but
        // null counts as present and is written back as {}.
        for (const char* args : {"{}", R"("x")", "5", "[1]", "false"}) {
            SCOPED_TRACE(std::string(type) + " " + args);
            // A group can't be decoded without children, so an empty list is supplied for it; a
            // button has none.
            const std::string children = std::string(type) == "elements" ? R"(,"children":[])" : "";
            const auto element = decodeJSON<CardElement>(R"({"id":"e1","type":")" + std::string(type) +
                                                         R"(","args":)" + args + children + "}");
            EXPECT_EQ(encodeJSON(element),
                      R"({"id":"e1","type":")" + std::string(type) + R"(","args":{})" + children + "}");
        }
        const std::string children = std::string(type) == "elements" ? R"(,"children":[])" : "";
        const std::string withoutArgs = R"({"id":"e1","type":")" + std::string(type) + '"' + children + "}";
        // A null args is the one value that counts as absent, so the key disappears from the
        // output.
        EXPECT_EQ(encodeJSON(decodeJSON<CardElement>(R"({"id":"e1","type":")" + std::string(type) +
                                                     R"(","args":null)" + children + "}")),
                  withoutArgs);
    }
}

TEST(AIAgentCardElement, DecodeFailures) {
    // The broken text is four levels down: the group's child 0 is the toggle list, whose child 0
    // is another group, whose child 1 has args without text. The text before it has no args at
    // all, which is valid, so the reported index must be 1.
    const std::string nested =
        R"({"id":"g","type":"elements","children":[{"id":"o","type":"toggleList","children":[)"
        R"({"id":"g2","type":"elements","children":[{"type":"text"},{"type":"text","args":{}}]}]}]})";
    // The three kinds of error are kept apart: a missing required key is keyNotFound, a null in
    // its place valueNotFound, and a value of another type typeMismatch. A document that is no
    // object has an empty path. An error inside an embedded post continues the outer path, as in
    // args.value.title.
    expectDecodeFailures<CardElement>({
        {"typeNumber", R"({"id":"t","type":5})", typeMismatch, "type"},
        {"typeMissing", R"({"id":"t","args":{"text":"x"}})", keyNotFound, "type"},
        {"typeNull", R"({"id":"t","type":null})", valueNotFound, "type"},
        {"notAnObject", R"("text")", typeMismatch, ""},
        {"buttonWithoutId", R"({"type":"button"})", keyNotFound, "id"},
        {"buttonWithNullId", R"({"id":null,"type":"button"})", valueNotFound, "id"},
        {"textWithNumberId", R"({"id":1,"type":"text"})", typeMismatch, "id"},
        {"groupWithoutChildren", R"({"id":"g","type":"elements"})", keyNotFound, "children"},
        {"groupChildrenNotArray", R"({"id":"g","type":"elements","children":{}})", typeMismatch, "children"},
        {"textArgsWithoutText", R"({"type":"text","args":{}})", keyNotFound, "args.text"},
        {"linkArgsWithoutText", R"({"id":"l","type":"link","args":{"href":"h"}})", keyNotFound, "args.text"},
        {"inputArgsWithoutValue", R"({"id":"i","type":"input","args":{"placeholder":"p"}})", keyNotFound,
         "args.value"},
        {"textareaDisabledText", R"({"id":"i","type":"textarea","args":{"value":"","disabled":"no"}})", typeMismatch,
         "args.disabled"},
        {"toggleValueString", R"({"id":"o","type":"toggleList","args":{"value":"yes"}})", typeMismatch,
         "args.value"},
        {"toggleValueNull", R"({"id":"o","type":"toggleList","args":{"value":null}})", valueNotFound, "args.value"},
        {"imageRoundedString", R"({"id":"m","type":"image","args":{"rounded":"x"}})", typeMismatch, "args.rounded"},
        {"imageSizeString", R"({"id":"m","type":"image","args":{"size":"big"}})", typeMismatch, "args.size"},
        {"iconArgsString", R"({"id":"c","type":"icon","args":"x"})", typeMismatch, "args"},
        {"cardWithoutPost", R"({"id":"p","type":"card","args":{"hideAvatar":true}})", keyNotFound, "args.value"},
        {"cardWithBrokenPost", R"({"id":"p","type":"card","args":{"value":)" + without(kPost, {"title"}) + "}}",
         keyNotFound, "args.value.title"},
        {"deepChild", nested, keyNotFound, "children[0].children[0].children[1].args.text"},
    });
}

TEST(AIAgentCardElement, TypesWithoutAKindAreReportedAndKeptAsTheyCame) {
    for (const char* type : {"googleButton", "editor", "iconButton", "loading", "translator", "task", "dropdown",
                             "blocks"}) {
        SCOPED_TRACE(type);
        const std::string json =
            R"({"id":"x1","type":")" + std::string(type) + R"(","args":{"anything":[1,2.5,null]},"more":true})";
        // The capture has to begin before decoding, as the report is printed during it.
        // GetCapturedStdout ends the capture, so each round starts a new one.
        testing::internal::CaptureStdout();
        const auto element = decodeJSON<CardElement>(json);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid type " + std::string(type) + "\n");
        ASSERT_EQ(element.value.index(), static_cast<std::size_t>(unsupported));
        EXPECT_EQ(nuvlo::core::coding::rawValue(std::get<CardElement::UnsupportedElement>(element.value).type), type);
        // Unlike known kinds, an unsupported element gives back everything it came with, including
        // the key "more", the 2.5 and the null, so passing it on loses nothing.
        EXPECT_EQ(encodeJSON(element), json);
    }

    // One such element costs neither its group nor its siblings.
    testing::internal::CaptureStdout();
    const auto group = decodeJSON<CardElement>(
        R"({"id":"g","type":"elements","children":[{"type":"loading"},{"type":"text","args":{"text":"Working"}}]})");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid type loading\n");
    // The unsupported child keeps its place in the list, so the text stays at index 1.
    const auto& children = std::get<CardElement::GroupElement>(group.value).children;
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].value.index(), static_cast<std::size_t>(unsupported));
    EXPECT_EQ(children[1].value.index(), static_cast<std::size_t>(text));
}

TEST(AIAgentCardElement, ElementsBuiltInCodeGetFreshIdentifiers) {
    // Naming only args leaves id to its default member initializer, which makes a new identifier
    // for every object. Decoding does not keep such a default: a text without an id ends up with
    // none.
    const CardElement::TextElement built{.args = CardElement::TextElement::Args{"Hi"}};
    ASSERT_TRUE(built.id);
    EXPECT_TRUE(isFreshIdentifier(*built.id));
    EXPECT_EQ(encodeJSON(CardElement{built}), R"({"id":")" + *built.id + R"(","type":"text","args":{"text":"Hi"}})");
    EXPECT_NE(CardElement::TextElement{}.id, built.id);

    const auto withText = CardElement::TextElement::withText("t9", "Two\nlines");
    EXPECT_EQ(encodeJSON(withText), R"({"id":"t9","type":"text","args":{"text":"Two\nlines"}})");

    // An empty address still gives an element with args and a "url" key; it is not treated as
    // absent. Encoding a local image gives this same form.
    const auto air = CardElement::AirImageElement::withURLString("");
    EXPECT_TRUE(isFreshIdentifier(air.id));
    EXPECT_EQ(maskingIdentifiers(encodeJSON(air)), R"({"id":"#1","type":"image","args":{"url":""}})");
    EXPECT_NE(CardElement::AirImageElement::withURLString("").id, air.id);

    EXPECT_EQ(CardElement::NuvloContentElement{}.type, ElementType::card);
}

TEST(AIAgentCardElement, LocalImagesAreWrittenAsEmptyAirImagesWithNewIdentifiers) {
    const auto picture = std::make_shared<const RGBAImage>(RGBAImage{1, 1, {1, 2, 3, 255}});
    // The picture itself has no JSON form, so this element can't survive a round trip: what is
    // written is an air image with an empty address.
    const CardElement element{CardElement::ImageElement{CardElement::LocalImageElement{picture}}};

    // Encoding the same element twice gives different texts, because the identifier is made while
    // writing. Encoded text is therefore no basis for comparing local images.
    const std::string first = encodeJSON(element);
    const std::string second = encodeJSON(element);
    EXPECT_EQ(maskingIdentifiers(first), R"({"id":"#1","type":"image","args":{"url":""}})");
    EXPECT_NE(first, second);

    const auto decoded = decodeJSON<CardElement>(first);
    const auto& air = std::get<CardElement::AirImageElement>(std::get<CardElement::ImageElement>(decoded.value).value);
    EXPECT_EQ(air.args->urlString, "");
    EXPECT_NE(decoded, element);
}

TEST(AIAgentCardElement, LocalImagesCompareByIdentity) {
    const auto picture = std::make_shared<const RGBAImage>(RGBAImage{1, 1, {1, 2, 3, 255}});
    // A second object with equal pixels, so a comparison by content would call the two equal and
    // one by pointer would not.
    const auto samePixels = std::make_shared<const RGBAImage>(*picture);
    const CardElement::ImageElement local{CardElement::LocalImageElement{picture}};
    EXPECT_EQ(local, (CardElement::ImageElement{CardElement::LocalImageElement{picture}}));
    // Equal elements must hash alike; both sides hold the same picture pointer, the second through
    // a copied image element.
    EXPECT_EQ(hashOf(CardElement{local}), hashOf(CardElement{CardElement::ImageElement{local}}));
    EXPECT_NE(local, (CardElement::ImageElement{CardElement::LocalImageElement{samePixels}}));

    // An air image never equals a local one.
    EXPECT_NE(local, (CardElement::ImageElement{CardElement::AirImageElement{}}));
}

TEST(AIAgentCardElement, NestedElementsCompareAndHashThroughEveryLevel) {
    // Four levels deep: group, toggle list, group, and two texts. The two texts differ in id and
    // content, so swapping them makes a real difference.
    const std::string json =
        R"({"id":"g1","type":"elements","children":[{"id":"o1","type":"toggleList","args":{"value":true},)"
        R"("children":[{"id":"g2","type":"elements","children":[{"id":"t1","type":"text","args":{"text":"a"}},)"
        R"({"id":"t2","type":"text","args":{"text":"b"}}]}]}]})";
    const auto outer = decodeJSON<CardElement>(json);
    EXPECT_EQ(encodeJSON(outer), json);
    const auto copy = decodeJSON<CardElement>(json);
    EXPECT_EQ(outer, copy);
    EXPECT_EQ(hashOf(outer), hashOf(copy));

    auto reordered = copy;
    // A reference into the copy, reached through group, toggle list and inner group, so that the
    // swap changes the copy itself. The toggle list's children are optional, hence the arrow
    // before at(0).
    auto& inner = std::get<CardElement::GroupElement>(
        std::get<CardElement::ToggleListElement>(std::get<CardElement::GroupElement>(reordered.value).children[0].value)
            .children->at(0)
            .value);
    std::swap(inner.children[0], inner.children[1]);
    EXPECT_NE(outer, reordered);
    EXPECT_NE(hashOf(outer), hashOf(reordered));

    // Starts again from the untouched copy and changes one letter in the second inner text, so a
    // comparison that stopped at a higher level would miss it.
    auto changedDeep = copy;
    std::get<CardElement::TextElement>(
        std::get<CardElement::GroupElement>(
            std::get<CardElement::ToggleListElement>(std::get<CardElement::GroupElement>(changedDeep.value).children[0].value)
                .children->at(0)
                .value)
            .children[1]
            .value)
        .args->text = "c";
    EXPECT_NE(outer, changedDeep);
}

TEST(AIAgentCardElement, KindsOfTheSameShapeStayApart) {
    const CardElement buttonElement{CardElement::ButtonElement{.id = "e", .type = ElementType::button}};
    // The group is given the button's type and the same id on purpose: nothing but the variant
    // case is left to tell the two apart.
    const CardElement groupElement{CardElement::GroupElement{.id = "e", .type = ElementType::button}};
    EXPECT_NE(buttonElement, groupElement);

    // Input and textarea have the same argument here and the same id, yet they decode to different
    // cases and stay unequal.
    const auto field = decodeJSON<CardElement>(R"({"id":"i","type":"input","args":{"value":"v"}})");
    const auto area = decodeJSON<CardElement>(R"({"id":"i","type":"textarea","args":{"value":"v"}})");
    EXPECT_EQ(field.value.index(), static_cast<std::size_t>(input));
    EXPECT_EQ(area.value.index(), static_cast<std::size_t>(textarea));
    EXPECT_NE(field, area);

    // An args present but empty differs from absent args.
    EXPECT_NE(buttonElement, (CardElement{CardElement::ButtonElement{
                                 .id = "e", .type = ElementType::button, .args = CardElement::NoArgs{}}}));
}

TEST(AIAgentCardElement, RecordsThatNoElementHoldsStillCode) {
    // Inside a CardElement the type "task" ends up as an unsupported element. Decoded directly as
    // a TaskElement it is read field by field, and both value and fieldInfo are then required.
    const std::string task = R"({"id":"k1","type":"task","args":{"value":[)" + kPost + R"(],"fieldInfo":[)" +
                             kFieldInfo + R"(]}})";
    expectRoundTrip<CardElement::TaskElement>(task);
    expectDecodeFailures<CardElement::TaskElement>({
        {"taskWithoutFields", R"({"id":"k1","type":"task","args":{"value":[]}})", keyNotFound, "args.fieldInfo"},
        {"taskWithoutPosts", R"({"id":"k1","type":"task","args":{"fieldInfo":[]}})", keyNotFound, "args.value"},
    });

    // A child takes any text as its type, without a check against the known kinds. Its args must
    // be present, but each field in them may be missing.
    expectRoundTrip<CardElement::Child>(
        R"({"id":"c1","type":"anything","args":{"text":"t","cursor":true,"icon":"i","color":"red","size":"s"}})");
    expectRoundTrip<CardElement::Child>(R"({"id":"c1","type":"anything","args":{}})");
    expectDecodeFailures<CardElement::Child>({
        {"childWithoutArgs", R"({"id":"c1","type":"x"})", keyNotFound, "args"},
        {"childWithoutType", R"({"id":"c1","args":{}})", keyNotFound, "type"},
        {"childCursorText", R"({"id":"c1","type":"x","args":{"cursor":"yes"}})", typeMismatch, "args.cursor"},
    });

    // An image element on its own decodes as an air image.
    const auto image = decodeJSON<CardElement::ImageElement>(R"({"id":"m","type":"image"})");
    EXPECT_TRUE(std::holds_alternative<CardElement::AirImageElement>(image.value));
}

}  // namespace
