// Notifications and whole frames are decoded straight from the parser's events when they can
// be, and through the value tree otherwise. Both must end alike: the same value, or the same
// error, for frames in the service's member order and for frames in any other.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloRuntime/ManualClock.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"
#include "SocketTestSupport.h"

namespace {

using namespace nuvlo::socketsupport;
using namespace socket_test;
namespace coding = nuvlo::core::coding;

// JSON text, not an object: the cases splice it into larger frames, so a payload can be placed
// before or after its event name without re-encoding.
const std::string kStar = R"({"workspaceId":"w1","nuvloId":"n1","memberId":"m1"})";
const std::string kPostContent = R"({"workspaceId":"w1","channelId":"g1","nuvloId":"n1","nuvloInfo":)" + kPost + "}";

// Builds one value of "codes". All three arguments are raw JSON text, so a case can pass "x" in
// quotes, 1.5 or null where a proper value belongs. The member order is fixed with "version" ahead
// of "latestChangeEvent", and cases that need another order write their JSON by hand.
std::string change(const std::string& latest, const std::string& version = "1", const std::string& trigger = "{}") {
    return R"({"version":)" + version + R"(,"latestChangeEvent":)" + latest + R"(,"trigger":)" + trigger + "}";
}

// A decoded value, or the dump of the error that stopped it.
template <class T>
using Outcome = std::variant<T, std::string>;

// The tree's answer.
template <class T>
Outcome<T> throughTree(const std::string& text) {
    // Only a DecodingError becomes an outcome. Any other exception leaves the function and fails
    // the test, so a crash in parsing can't pass as an equal result.
    try {
        // The tree allocates from this resource, so it is declared first and outlives the
        // temporary tree. The T that is returned outlives both and must own whatever it holds.
        boost::json::monotonic_resource scratch;
        return coding::decodeValue<T>(coding::parseJSON(text, &scratch));
    } catch (const coding::DecodingError& error) {
        return coding::dump(error);
    }
}

// Same shape as throughTree, but through the entry point that takes text. Errors are turned into
// their dump so that two failures compare equal only when their dumps match in full.
template <class T>
Outcome<T> throughDecodeJSON(const std::string& text) {
    try {
        return coding::decodeJSON<T>(text);
    } catch (const coding::DecodingError& error) {
        return coding::dump(error);
    }
}

// Each case is decoded three ways: through the tree, which serves as the reference, through
// decodeJSON, and through decodeFromEvents alone. The last call also pins which inputs may skip
// the tree, so a change that quietly sends a frame down the slower route fails here too.
TEST(EventDecoding, NotificationsEndAsTheTreeDoesInAnyMemberOrder) {
    struct Case {
        const char* name;
        std::string codes;  // the members of "codes"
        // False means decodeFromEvents has to give up, not that the frame is invalid: the tree may
        // still end in a value or an error, and decodeJSON must match it.
        bool fromEvents;    // decoded without a tree
    };
    // One event that has a case and one that has none. Pairing them shows that an unknown event
    // leaves its neighbours intact.
    const std::string starred = eventObject("NuvloStarred", kStar);
    const std::string unknown = eventObject("SomethingNew", "{}");
    // Order decides many of these. With the unknown event first, a later "version":"x" and
    // "trigger":1 don't matter and the events suffice. change(unknown, "x" in quotes) puts the bad
    // version first, before the event is known to be unknown, so decodeFromEvents must return
    // false. Data ahead of its event name and repeated keys also end in false, as does version
    // 1.5, while 2.0 is read as a whole number.
    const std::vector<Case> cases{
        {"serviceOrder", R"("a":)" + change(eventObject("NuvloCreated", kPostContent)) + R"(,"b":)" + change(starred),
         true},
        {"asideBetweenOthers",
         R"("a":)" + change(starred) + R"(,"b":)" + change(eventObject("NuvloPinned", kStar)) + R"(,"c":)" +
             change(starred) + R"(,"d":)" + change(unknown),
         true},
        {"asideWithBadVersionAndTriggerAfterIt", R"("a":{"latestChangeEvent":)" + unknown + R"(,"version":"x","trigger":1})",
         true},
        {"asideWithBadVersionBeforeIt", R"("a":)" + change(unknown, R"("x")"), false},
        {"asideWithDataBeforeName", R"("a":)" + change(R"({"eventData":[],"event":"SomethingNew"})"), false},
        {"dataBeforeName", R"("a":)" + change(R"({"eventData":)" + kStar + R"(,"event":"NuvloStarred"})"), false},
        {"membersInAnyOrderAndExtraKeys",
         R"("a":{"x":[1,{}],"trigger":{"nuvloTraceId":"t","y":null},"latestChangeEvent":{"z":1,"event":"NuvloStarred",)"
         R"("eventData":)" + kStar + R"(},"version":4})",
         true},
        {"payloadlessWithoutData", R"("a":)" + change(R"({"event":"MemberLeft"})"), true},
        {"payloadlessWithAnyData", R"("a":)" + change(R"({"event":"MemberLeft","eventData":[1]})"), true},
        {"fieldlessDataNull", R"("a":)" + change(R"({"event":"ChannelFieldUpdated","eventData":null})"), true},
        {"groupWithCreated", R"("a":)" + change(R"({"event":"ChannelCreated","created":{}})"), false},
        {"groupWithoutCreated", R"("a":)" + change(R"({"event":"ChannelCreated","eventData":{}})"), false},
        {"duplicateCode", R"("a":)" + change(starred) + R"(,"a":)" + change(unknown), false},
        {"duplicateAsideCode", R"("a":)" + change(unknown) + R"(,"a":)" + change(starred), false},
        {"duplicateEventName", R"("a":)" + change(R"({"event":"SomethingNew","event":"NuvloStarred","eventData":)" +
                                                 kStar + "}"),
         false},
        {"duplicateLatest", R"("a":{"version":1,"latestChangeEvent":)" + unknown + R"(,"latestChangeEvent":)" + starred +
                                R"(,"trigger":{}})",
         false},
        {"missingData", R"("a":)" + change(R"({"event":"NuvloStarred"})"), false},
        {"badData", R"("a":)" + change(eventObject("NuvloStarred", R"({"workspaceId":1})")), false},
        {"eventNameNumber", R"("a":)" + change(R"({"event":1,"eventData":{}})"), false},
        {"latestNull", R"("a":)" + change("null"), false},
        {"changeNotAnObject", R"("a":[])", false},
        {"missingTrigger", R"("a":{"version":1,"latestChangeEvent":)" + starred + "}", false},
        {"fractionalVersion", R"("a":)" + change(starred, "1.5"), false},
        {"wholeFractionalVersion", R"("a":)" + change(starred, "2.0"), true},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        // The leading "other" member hides a "codes" key with a number inside an array. A decoder
        // that matched the key at the wrong depth would take 1 for the notification's codes.
        const std::string text = R"({"other":[{"codes":1}],"codes":{)" + expected.codes + "}}";
        const auto tree = throughTree<ChangeNotifyData>(text);
        // The variants compare by alternative first and then by content, so a value never equals
        // an error, and two errors must have the same dump.
        EXPECT_EQ(throughDecodeJSON<ChangeNotifyData>(text), tree);
        ChangeNotifyData fromEvents;
        // On false, fromEvents is not looked at again, since it may have been filled in part
        // before the decoder gave up.
        const bool decoded = coding::decodeFromEvents(text, fromEvents);
        EXPECT_EQ(decoded, expected.fromEvents);
        if (decoded) {
            // Wrapping the value in an Outcome makes this fail when the tree ended in an error:
            // decoding from events must not accept what the tree rejects.
            EXPECT_EQ(Outcome<ChangeNotifyData>(fromEvents), tree);
        }
    }
}

// Runs one notification per event name and payload, and compares the routes as the test above
// does. No expected value is written down: the tree's outcome is the expectation, so a new event
// name needs just a row with fitting data.
TEST(EventDecoding, EventNamesOfEveryCaseReadTheirPayloads) {
    // Every name with a case, with data that fits it and with data that does not.
    const std::string comment = R"({"workspaceId":"w1","nuvloId":"n1","title":"t","commentInfo":)" + kComment +
                                R"(,"files":[],"medias":[]})";
    // One text serves the four reaction events, on posts and on comments alike, so it carries both
    // "nuvloId" and "commentId".
    const std::string reaction =
        R"({"reactionInfo":)" + kReaction + R"(,"title":"t","nuvloId":"n1","commentId":"c1","triggerMemberId":"m1",)"
        R"("workspaceId":"w1","reactionId":"r1"})";
    const std::string count = R"({"workspaceId":"w1","memberId":"m1","broadcastToMember":true,"threadsUnreadCount":3})";
    // Pairs an event name with data that fits it. A name added to the decoder but left out here
    // gets no comparison between the two routes.
    const std::vector<std::pair<std::string, std::string>> names{
        {"WorkspaceUpdated", R"({"workspaceId":"w1","memberId":"m1","broadcastToRoom":true,"workspaceInfo":{"n":"x"}})"},
        {"MemberCreated", "{}"},
        {"WorkspaceDismissed", "{}"},
        {"NuvloCreated", kPostContent},
        {"NuvloUpdated", kPostContent},
        {"NuvloDeleted",
         R"({"nuvloId":"n1","workspaceId":"w1","receiverId":"g1","authorMemberId":"m1","createAt":1.5,"threadId":null})"},
        {"NuvloMoved", R"({"workspaceId":"w1","channelId":"g2","fromChannelId":"g1","nuvloId":"n1","nuvloInfo":)" + kPost +
                           R"(,"triggerMemberId":"m1"})"},
        {"NuvloViewed", R"({"workspaceId":"w1","memberId":"m1","nuvloId":"n1","nuvloInfo":{"nuvloId":"n1",)"
                        R"("viewedMemberInfo":{"members":[)" + kMember + R"(],"counts":3}}})"},
        {"ChannelPinNuvloRankChanged", R"({"workspaceId":"w1","channelId":"g1","nuvloId":"n1","afterNuvloId":"n0"})"},
        {"NuvloStarred", kStar},
        {"NuvloUnstarred", kStar},
        {"CommentCreated", comment},
        {"StatusCommentCreated", comment},
        {"CommentDeleted", R"({"workspaceId":"w1","nuvloId":"n1","commentId":"c1"})"},
        {"ThreadsUnreadCountUpdated", count},
        {"DMUnreadCountUpdated", count},
        {"ReactionCreated", reaction},
        {"ReactionDeleted", reaction},
        {"CommentReactionCreated", reaction},
        {"CommentReactionDeleted", reaction},
        {"ChannelFieldUpdated", "{}"},
    };
    for (const auto& [name, data] : names) {
        // The second payload gives "workspaceId" an array, the wrong type for the payloads that
        // read it as text. Names whose fitting data is {} go through the same comparison,
        // whichever way the tree ends.
        for (const std::string& eventData : {data, std::string(R"({"workspaceId":[]})")}) {
            SCOPED_TRACE(name + " " + eventData);
            const std::string text = R"({"codes":{"k":)" + change(eventObject(name, eventData)) + "}}";
            const auto tree = throughTree<ChangeNotifyData>(text);
            EXPECT_EQ(throughDecodeJSON<ChangeNotifyData>(text), tree);
            ChangeNotifyData fromEvents;
            if (coding::decodeFromEvents(text, fromEvents)) {
                EXPECT_EQ(Outcome<ChangeNotifyData>(fromEvents), tree);
            } else {
                // Stricter than the test above, where giving up could be the expected result. Here
                // it is allowed only when the tree fails as well: index 0 is a decoded value,
                // index 1 an error dump.
                EXPECT_EQ(tree.index(), 1u) << "a notification the tree decodes was refused";
            }
        }
    }
}

// What one call of the handler produced: the events in callback order and the log records in the
// order they were written.
struct Handled {
    std::vector<IncomingMessageType> events;
    std::vector<ComponentLog::Record> log;
};

Handled handle(const std::string& text) {
    // Set up before the handler runs and read before it goes out of scope, so the records are
    // those of this one frame.
    const ComponentLog log("NuvloSocketMessageHandler");
    Handled result;
    nuvlo::runtime::ManualClock clock;
    // The handler is a temporary that ends with this statement, and the callback writes to a local
    // by reference. The test therefore relies on the callback running inside handleMessage, not
    // later.
    NuvloSocketMessageHandler(clock).handleMessage(
        text, [&](IncomingMessageType event) { result.events.push_back(std::move(event)); });
    result.log = log.records();
    return result;
}

// Whatever order a frame's members come in, the handler delivers what the tree decodes for the
// frame's (last) path, and logs the frame the same way.
TEST(EventDecoding, FramesInAnyMemberOrderArriveAsTheTreeDecodesThem) {
    const std::string notify = notifyElement(eventObject("NuvloStarred", kStar));
    const std::string ack = R"({"memberId":"m1","status":{"mode":"online"},"roomId":"r1","connectionId":"c1"})";
    struct Case {
        const char* name;
        std::string text;
    };
    // In "pathChangedAfterData" the data is met while the path is still "sync", yet the frame must
    // arrive as change_notify. In "dataTwice" the first array, [1], would not decode as a room
    // acknowledgement, so the event arrives only if the second one replaces it.
    const std::vector<Case> cases{
        {"serviceOrder", R"({"id":"f1","action":"notification","path":"change_notify","data":[)" + notify +
                             R"(],"meta":{"seqNo":3,"version":"v"}})"},
        {"dataBeforePath", R"({"data":[)" + notify + R"(],"id":"f1","path":"change_notify","action":"notification"})"},
        {"nullData", R"({"id":"f1","action":"notification","path":"change_notify","data":null,"meta":null})"},
        {"authorization", R"({"id":"f1","authorization":"token","action":"version","path":"change_notify","data":[]})"},
        {"pathChangedAfterData", R"({"id":"f1","action":"message","path":"sync","data":[],"path":"change_notify"})"},
        {"pathChangedBeforeData",
         R"({"id":"f1","action":"message","path":"sync","path":"join_room_ack","data":[)" + ack + "]}"},
        {"roomAck", R"({"id":"f1","action":"message","path":"join_room_ack","data":[)" + ack + "]}"},
        {"dataTwice", R"({"id":"f1","action":"message","path":"join_room_ack","data":[1],"data":[)" + ack + "]}"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto handled = handle(expected.text);
        // ASSERT rather than EXPECT, because events[0] is read below.
        ASSERT_EQ(handled.events.size(), 1u);
        // Boost.JSON keeps the last value of a repeated key, so for "path":"sync" followed by
        // "path":"join_room_ack" the reference path is join_room_ack.
        const auto tree = coding::parseJSON(expected.text);
        const std::string path(tree.as_object().at("path").as_string());
        // The visitor decodes the tree as the very message type that was delivered, after checking
        // that the type belongs to the frame's path. One body thus covers both kinds of message
        // used here.
        std::visit(
            [&](const auto& kind) {
                using Kind = std::decay_t<decltype(kind)>;
                EXPECT_EQ(coding::rawValue(Kind::path), path);
                EXPECT_EQ(kind.message, coding::decodeValue<decltype(kind.message)>(tree));
            },
            handled.events[0].value);
        // Two prefixes are enough since each case ends on one of these two paths. A case with
        // another path needs its prefix added.
        const std::string prefix = path == "change_notify" ? "on change notify: " : "on join room ack: ";
        // The body is logged at debug level, redacted (the token here).
        ASSERT_EQ(handled.log.size(), 2u);
        // The ID is fixed text, so each case has to use "f1". The length is that of the whole
        // frame in bytes, not of its data.
        EXPECT_EQ(handled.log[0], (ComponentLog::Record{spdlog::level::info, prefix + "id f1, " +
                                                                                std::to_string(expected.text.size()) +
                                                                                " bytes"}));
        // Only the level is compared, because the logged body need not equal the frame's text.
        EXPECT_EQ(handled.log[1].level, spdlog::level::debug);
    }
}

}  // namespace
