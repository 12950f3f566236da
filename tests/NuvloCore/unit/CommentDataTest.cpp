/*
 * Checks how comments, and the quotes embedded in them, travel as JSON. The fixtures are built
 * from the inside out: an author and a block are pasted into a quote, and all of these into a full
 * comment. The tests decode a fixture, or a copy with a few keys edited or removed, and compare
 * fields, errors or the re-encoded text. Since that text is compared as a string, the key order in
 * the fixtures matters.
 */
#include <gtest/gtest.h>

#include "NuvloCore/Workspace/CommentData.h"
#include "WorkspaceTestSupport.h"

namespace {

using namespace workspace_test;
using nuvlo::core::CommentData;
using nuvlo::runtime::Date;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using Quote = CommentData::QuoteCommentData;

// A std::string, so the fixtures below can be joined with +. Objects at namespace scope in one
// file are initialised from top to bottom, so kAuthor and kBlock must stay above the strings built
// from them.
const std::string kAuthor(kMinimalMember);
// A block in its canonical form, so it round-trips through any block decoder.
const std::string kBlock = R"({"id":"b1","type":"hr","indent":0})";

// The keys stand in the order in which a quote is written back, because tests compare the
// encoder's output with this very text. The "text" member is {}, which is also what a quote writes
// whatever it read.
const std::string kQuote = R"({"typ":"normal","text":{},"blocks":[)" + kBlock +
                           R"(],"createAt":100,"updateAt":200,"commentId":"c0","hasQuoted":false,"commentAuthor":)" +
                           kAuthor + "}";

// The nested quote has its own id, c0, so it can't be mistaken for the comment c1. The dates come
// last here, whereas a quote writes them before its id.
const std::string kComment =
    R"({"typ":"normal","text":{"en":"Hello","zh":"你好"},"blocks":[)" + kBlock +
    R"(],"commentId":"c1","hasQuoted":true,"commentAuthor":)" + kAuthor + R"(,"mentionedMemberInfo":[)" + kAuthor +
    R"(],"quoteCommentInfo":)" + kQuote + R"(,"reactionInfo":[{"code":"ok","reactionId":"r1","reactionAuthor":)" +
    kAuthor + R"(}],"createAt":300,"updateAt":400})";

const std::string kMinimalComment =
    R"({"commentId":"c1","commentAuthor":)" + kAuthor + R"(,"createAt":300,"updateAt":400})";

TEST(CommentData, RoundTripsInWireOrder) {
    expectRoundTrip<CommentData>(kComment);
    const auto comment = decodeJSON<CommentData>(kComment);
    EXPECT_EQ(comment.id(), "c1");
    EXPECT_EQ(comment.text->zh, "你好");
    ASSERT_TRUE(comment.blocks);
    EXPECT_EQ(encodeJSON(comment.blocks->at(0)), kBlock);
}

TEST(CommentData, MinimalCommentHasEveryOptionalAbsent) {
    const auto comment = decodeJSON<CommentData>(kMinimalComment);
    // In this expression an optional counts as true when it holds a value, so a stored false in
    // hasQuoted would fail the check too, not pass as absent.
    EXPECT_FALSE(comment.typ || comment.text || comment.blocks || comment.hasQuoted || comment.mentionedMemberInfo ||
                 comment.quoteCommentInfo || comment.reactionInfo);
    EXPECT_EQ(encodeJSON(comment), kMinimalComment);
    EXPECT_FALSE(decodeJSON<CommentData>(edited(kMinimalComment, {{"typ", "null"}})).typ);
    EXPECT_EQ(decodeJSON<CommentData>(edited(kMinimalComment, {{"typ", R"("system")"}})).typ,
              CommentData::CommentType::system);
}

TEST(CommentData, TextVariantsAreEachOptional) {
    const auto empty = decodeJSON<CommentData>(edited(kMinimalComment, {{"text", "{}"}}));
    // An empty object gives a text that is present with both languages absent, which is not the
    // same as having no text.
    EXPECT_EQ(empty.text, CommentData::Text{});
    EXPECT_EQ(encodeJSON(*empty.text), "{}");
    const auto english = decodeJSON<CommentData>(edited(kMinimalComment, {{"text", R"({"en":"Hi"})"}}));
    EXPECT_EQ(english.text, (CommentData::Text{"Hi", std::nullopt}));
}

TEST(CommentData, DecodeFailures) {
    // Each row holds a name, the JSON, the expected error kind and the coding path of the key at
    // fault. Decoding stops at the first error, so a row with two faults, such as readOrder, pins
    // down which key is read first.
    expectDecodeFailures<CommentData>({
        {"typInOtherCase", edited(kMinimalComment, {{"typ", R"("Normal")"}}), dataCorrupted, "typ"},
        {"missingCommentId", without(kMinimalComment, {"commentId"}), keyNotFound, "commentId"},
        {"nullUpdateAt", edited(kMinimalComment, {{"updateAt", "null"}}), valueNotFound, "updateAt"},
        {"blockThatIsNoObject", edited(kMinimalComment, {{"blocks", "[1]"}}), typeMismatch, "blocks[0]"},
        {"badMention", edited(kMinimalComment, {{"mentionedMemberInfo", R"([{"name":"x"}])"}}), keyNotFound,
         "mentionedMemberInfo[0].role"},
        {"badReaction", edited(kMinimalComment, {{"reactionInfo", R"([{"code":"ok"}])"}}), keyNotFound,
         "reactionInfo[0].reactionId"},
        {"badQuote", edited(kComment, {{"quoteCommentInfo.typ", R"("other")"}}), dataCorrupted,
         "quoteCommentInfo.typ"},
        {"enOfWrongType", edited(kMinimalComment, {{"text", R"({"en":1})"}}), typeMismatch, "text.en"},
        // "blocks" is read before "commentId".
        {"readOrder", without(edited(kMinimalComment, {{"blocks", "{}"}}), {"commentId"}), typeMismatch, "blocks"},
    });
}

TEST(QuoteCommentData, TextIsAPresentKeyWhoseValueIsIgnored) {
    for (const char* text : {"null", "5", R"({"en":"x"})", R"("s")"}) {
        // The value may be null, a number, an object or a string: it is neither type-checked nor
        // kept, so the quote equals the one from kQuote and writes {} again. A missing key still
        // fails.
        const auto quote = decodeJSON<Quote>(edited(kQuote, {{"text", text}}));
        EXPECT_EQ(encodeJSON(quote), kQuote) << text;
        EXPECT_EQ(quote, decodeJSON<Quote>(kQuote));
    }
    expectDecodeFailure<Quote>({"missingText", without(kQuote, {"text"}), keyNotFound, "text"});
}

TEST(QuoteCommentData, DatesMayArriveAsLists) {
    // A date may be a number or a list of numbers. [200,100] yields 200, [1.5] keeps its fraction,
    // and an empty list is no error but gives the distant past.
    const std::pair<const char*, double> cases[] = {
        {"[]", CommentData::kDistantPastSecondsSince1970},
        {"[200,100]", 200},
        {"300", 300},
        {"[1.5]", 1.5},
    };
    for (const auto& [json, seconds] : cases) {
        const auto quote = decodeJSON<Quote>(edited(kQuote, {{"createAt", json}}));
        EXPECT_EQ(quote.createAt.secondsSince1970(), seconds) << json;
        EXPECT_EQ(decodeJSON<Quote>(edited(kQuote, {{"updateAt", json}})).updateAt.secondsSince1970(), seconds);
    }
    const auto distant = decodeJSON<Quote>(edited(kQuote, {{"createAt", "[]"}}));
    EXPECT_NE(encodeJSON(distant).find(R"("createAt":-62135769600,)"), std::string::npos) << encodeJSON(distant);

    // Only the single-date attempt's error is reported.
    expectDecodeFailures<Quote>({
        {"stringDate", edited(kQuote, {{"createAt", R"("yesterday")"}}), typeMismatch, "createAt"},
        {"listOfStrings", edited(kQuote, {{"updateAt", R"(["x"])"}}), typeMismatch, "updateAt"},
        {"nullDate", edited(kQuote, {{"createAt", "null"}}), valueNotFound, "createAt"},
    });
}

TEST(QuoteCommentData, OtherFields) {
    const auto sparse = decodeJSON<Quote>(without(kQuote, {"hasQuoted"}));
    EXPECT_FALSE(sparse.hasQuoted);
    EXPECT_EQ(encodeJSON(sparse), without(kQuote, {"hasQuoted"}));
    expectDecodeFailures<Quote>({
        {"missingTyp", without(kQuote, {"typ"}), keyNotFound, "typ"},
        {"missingBlocks", without(kQuote, {"blocks"}), keyNotFound, "blocks"},
        {"missingAuthor", without(kQuote, {"commentAuthor"}), keyNotFound, "commentAuthor"},
        // "text" is read before "blocks", "blocks" before the dates.
        {"readOrder", without(kQuote, {"text", "blocks"}), keyNotFound, "text"},
    });
}

TEST(CommentData, QuoteOfAComment) {
    auto comment = decodeJSON<CommentData>(kMinimalComment);
    // The minimal comment lacks typ, blocks and hasQuoted, so the quote has to fill them in with
    // normal, an empty list and false. The id, author and dates are taken over as they are.
    const auto quote = comment.quoteCommentData();
    EXPECT_EQ(quote.typ, CommentData::CommentType::normal);
    EXPECT_TRUE(quote.blocks.empty());
    EXPECT_EQ(quote.hasQuoted, false);
    EXPECT_EQ(quote.commentID, "c1");
    EXPECT_EQ(quote.commentAuthor, comment.commentAuthor);
    EXPECT_EQ(quote.createAt, comment.createAt);
    EXPECT_EQ(quote.updateAt, comment.updateAt);

    const auto quoting = decodeJSON<CommentData>(kComment);
    const auto quoteOfQuoting = quoting.quoteCommentData();
    // kComment has hasQuoted set to true and holds a quote itself, yet the quote made from it says
    // false.
    EXPECT_EQ(quoteOfQuoting.hasQuoted, false);
    EXPECT_EQ(quoteOfQuoting.blocks, *quoting.blocks);
}

TEST(CommentData, ConstructorsStoreHasQuotedAsPresent) {
    const auto author = decodeJSON<nuvlo::core::MemberData>(kAuthor);
    const Date created = Date::fromSecondsSince1970(300);
    const Date updated = Date::fromSecondsSince1970(400);
    const CommentData built{"c1", std::nullopt, std::nullopt, std::nullopt, false, author,
                            std::nullopt, std::nullopt, std::nullopt, created, updated};
    EXPECT_EQ(built.hasQuoted, false);
    // A present false differs from an absent value, so the built comment equals the minimal one
    // only once hasQuoted is added to the JSON.
    EXPECT_NE(built, decodeJSON<CommentData>(kMinimalComment));
    EXPECT_EQ(built, decodeJSON<CommentData>(edited(kMinimalComment, {{"hasQuoted", "false"}})));

    const Quote quote("c0", CommentData::CommentType::normal, {}, true, author, created, updated);
    EXPECT_EQ(quote.hasQuoted, true);
    EXPECT_EQ(encodeJSON(quote), R"({"typ":"normal","text":{},"blocks":[],"createAt":300,"updateAt":400,)"
                                 R"("commentId":"c0","hasQuoted":true,"commentAuthor":)" + kAuthor + "}");
}

TEST(CommentData, EqualityAndHash) {
    const auto comment = decodeJSON<CommentData>(kComment);
    EXPECT_EQ(comment, decodeJSON<CommentData>(kComment));
    EXPECT_EQ(hashOf(comment), hashOf(decodeJSON<CommentData>(kComment)));
    EXPECT_NE(comment, decodeJSON<CommentData>(edited(kComment, {{"reactionInfo", "[]"}})));
    // The text value is dropped on decoding, so 7 and {} have to lead to the same hash.
    EXPECT_EQ(hashOf(decodeJSON<Quote>(kQuote)), hashOf(decodeJSON<Quote>(edited(kQuote, {{"text", "7"}}))));
}

}  // namespace
