#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "SocketTestSupport.h"

namespace {

using namespace nuvlo::socketsupport;
using namespace socket_test;
using nuvlo::core::coding::decodeJSON;
using Latest = ChangeNotifyData::LatestChangeEvent;

// "category.case" of a decoded event, e.g. "nuvlo.3" for the fourth post case (moved).
std::string caseOf(const Latest& event) {
    static const char* const categories[] = {"workspace", "view", "nuvlo", "comment", "reaction", "group", "board"};
    const std::size_t inner = std::visit(
        [](const auto& category) -> std::size_t {
            if constexpr (std::is_enum_v<std::decay_t<decltype(category)>>) {
                return 0;
            } else {
                return category.value.index();
            }
        },
        event.value);
    return std::string(categories[event.value.index()]) + "." + std::to_string(inner);
}

Latest decodeEvent(const std::string& eventObjectText) {
    return decodeJSON<ChangeNotifyData>(notifyElement(eventObjectText)).codes.at("c1").latestChangeEvent;
}

const std::string kWorkspaceUpdated =
    R"({"workspaceId":"w1","memberId":"m1","broadcastToRoom":true,"workspaceInfo":{"name":"New","logo":null}})";
const std::string kPostContent = R"({"workspaceId":"w1","channelId":"g1","nuvloId":"n1","nuvloInfo":)" + kPost + "}";
const std::string kPostDeleted =
    R"({"nuvloId":"n1","workspaceId":"w1","receiverId":"g1","authorMemberId":"m1","createAt":1700000000.25})";
const std::string kPostMoved = R"({"workspaceId":"w1","channelId":"g2","fromChannelId":"g1","nuvloId":"n1","nuvloInfo":)" +
                               kPost + R"(,"triggerMemberId":"m1"})";
const std::string kPostViewed = R"({"workspaceId":"w1","memberId":"m1","nuvloId":"n1","nuvloInfo":{"nuvloId":"n1",)"
                                R"("viewedMemberInfo":{"members":[)" + kMember + R"(],"counts":3}}})";
const std::string kPinRank = R"({"workspaceId":"w1","channelId":"g1","nuvloId":"n1","afterNuvloId":"n0"})";
const std::string kStar = R"({"workspaceId":"w1","nuvloId":"n1","memberId":"m1"})";
const std::string kCommentCreated =
    R"({"workspaceId":"w1","nuvloId":"n1","title":"t","commentInfo":)" + kComment + R"(,"files":[],"medias":[]})";
const std::string kCommentDeleted = R"({"workspaceId":"w1","nuvloId":"n1","commentId":"c1"})";
const std::string kUnreadCount = R"({"workspaceId":"w1","memberId":"m1","broadcastToMember":false,"threadsUnreadCount":0})";
const std::string kReactionCreated =
    R"({"reactionInfo":)" + kReaction + R"(,"title":"t","nuvloId":"n1","triggerMemberId":"m1","workspaceId":"w1"})";
const std::string kReactionDeleted = R"({"workspaceId":"w1","nuvloId":"n1","reactionId":"r1"})";
const std::string kCommentReactionCreated =
    R"({"reactionInfo":)" + kReaction + R"(,"title":"t","nuvloId":"n1","commentId":"c1","workspaceId":"w1"})";
const std::string kCommentReactionDeleted = R"({"workspaceId":"w1","nuvloId":"n1","commentId":"c1","reactionId":"r1"})";

TEST(ChangeEvents, EachEventNameSelectsItsCategoryAndCase) {
    struct Case {
        std::string event;
        std::string eventData;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"WorkspaceUpdated", kWorkspaceUpdated, "workspace.0"},
        {"MemberCreated", "{}", "workspace.1"},
        {"MemberLeft", "{}", "workspace.2"},
        {"MemberSpaceUpdated", "{}", "workspace.3"},
        {"MemberUpdated", "{}", "workspace.4"},
        {"MemberRemoved", "{}", "workspace.5"},
        {"WorkspaceDismissed", "[1]", "workspace.6"},
        {"NuvloCreated", kPostContent, "nuvlo.0"},
        {"NuvloUpdated", kPostContent, "nuvlo.1"},
        {"NuvloDeleted", kPostDeleted, "nuvlo.2"},
        {"NuvloMoved", kPostMoved, "nuvlo.3"},
        {"NuvloViewed", kPostViewed, "nuvlo.4"},
        {"ChannelPinNuvloRankChanged", kPinRank, "nuvlo.5"},
        {"NuvloStarred", kStar, "nuvlo.6"},
        {"NuvloUnstarred", kStar, "nuvlo.7"},
        {"CommentCreated", kCommentCreated, "comment.0"},
        {"CommentDeleted", kCommentDeleted, "comment.1"},
        {"StatusCommentCreated", kCommentCreated, "comment.2"},
        {"ThreadsUnreadCountUpdated", kUnreadCount, "comment.3"},
        {"DMUnreadCountUpdated", kUnreadCount, "comment.3"},
        {"ReactionCreated", kReactionCreated, "reaction.0"},
        {"ReactionDeleted", kReactionDeleted, "reaction.1"},
        {"CommentReactionCreated", kCommentReactionCreated, "reaction.2"},
        {"CommentReactionDeleted", kCommentReactionDeleted, "reaction.3"},
        {"ChannelFieldUpdated", "null", "view.0"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.event);
        EXPECT_EQ(caseOf(decodeEvent(eventObject(expected.event, expected.eventData))), expected.expected);
    }
}

TEST(ChangeEvents, PayloadsKeepTheEventThatSelectedThem) {
    const auto dm = decodeEvent(eventObject("DMUnreadCountUpdated", kUnreadCount));
    const auto& count = std::get<ThreadsUnreadCountUpdatedEvent>(std::get<CommentChangeEvent>(dm.value).value);
    EXPECT_EQ(count.event, CommentEventType::dMUnreadCountUpdated);
    EXPECT_EQ(count.eventData.threadsUnreadCount, 0);

    const auto unstarred = decodeEvent(eventObject("NuvloUnstarred", kStar));
    EXPECT_EQ(std::get<NuvloUnstarredEvent>(std::get<NuvloChangeEvent>(unstarred.value).value).event,
              NuvloEventType::nuvloUnStarred);
}

TEST(ChangeEvents, PayloadFieldsAreRead) {
    const auto updated = decodeEvent(eventObject("WorkspaceUpdated", kWorkspaceUpdated));
    const auto& workspace = std::get<WorkspaceUpdatedEvent>(std::get<WorkspaceChangeEvent>(updated.value).value).eventData;
    EXPECT_EQ(workspace.workspaceID, "w1");
    EXPECT_TRUE(workspace.broadcastToRoom);
    EXPECT_EQ(workspace.workspaceInfo.at("name").value, nuvlo::core::AnyDictionaryValue::Value(std::string("New")));
    EXPECT_TRUE(workspace.workspaceInfo.at("logo").isNull());

    const auto deleted = decodeEvent(eventObject("NuvloDeleted", kPostDeleted));
    const auto& post = std::get<NuvloDeletedEvent>(std::get<NuvloChangeEvent>(deleted.value).value).eventData;
    EXPECT_DOUBLE_EQ(post.createAt.secondsSince1970(), 1700000000.25) << "fractions of a second are kept";
    EXPECT_EQ(post.threadID, std::nullopt);
    EXPECT_EQ(post.receiverID, "g1");

    const auto moved = decodeEvent(eventObject("NuvloMoved", edited(kPostMoved, {{"afterNuvloId", "null"}})));
    const auto& move = std::get<NuvloMovedEvent>(std::get<NuvloChangeEvent>(moved.value).value).eventData;
    EXPECT_EQ(move.afterNuvloID, std::nullopt);
    EXPECT_EQ(move.nuvloInfo.nuvloID, "n1");

    const auto viewed = decodeEvent(eventObject("NuvloViewed", kPostViewed));
    const auto& views = std::get<NuvloViewdEvent>(std::get<NuvloChangeEvent>(viewed.value).value).eventData;
    EXPECT_EQ(views.nuvloInfo.viewedMemberInfo.counts, 3);
    ASSERT_EQ(views.nuvloInfo.viewedMemberInfo.members.size(), 1u);
    EXPECT_EQ(views.nuvloInfo.viewedMemberInfo.members[0].memberID, "m1");
}

TEST(ChangeEvents, GroupAndBoardEventsDecodeOnlyWithACreatedMember) {
    for (const char* name : {"ChannelCreated", "ChannelUpdated", "ChannelDeleted", "WorkspaceBoardCreated"}) {
        SCOPED_TRACE(name);
        const std::string plain = eventObject(name, "{}");
        const auto expectedType = std::string(name).rfind("Channel", 0) == 0 ? "group.0" : "board.0";
        EXPECT_EQ(caseOf(decodeEvent(edited(plain, {{"created", "{}"}}))), expectedType);
        expectDecodeFailure<ChangeNotifyData>({"noCreated", notifyElement(plain), typeMismatch,
                                               "codes.c1.latestChangeEvent"});
        expectDecodeFailure<ChangeNotifyData>(
            {"createdNotAnObject", notifyElement(edited(plain, {{"created", "1"}})), typeMismatch,
             "codes.c1.latestChangeEvent.created"});
    }
    try {
        (void)decodeEvent(eventObject("ChannelCreated", "{}"));
        ADD_FAILURE();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.debugDescription().rfind("Invalid number of keys found, expected one.", 0), 0u)
            << error.debugDescription();
    }
}

TEST(ChangeEvents, MalformedEventNamesFailTheNotification) {
    const std::string path = "codes.c1.latestChangeEvent";
    const std::string wrongType = "Wrong type for LatestChangeEventType";
    expectDecodeFailures<ChangeNotifyData>({
        {"number", notifyElement(R"({"event":3,"eventData":{}})"), typeMismatch, path + ".event", wrongType},
        {"object", notifyElement(R"({"event":{},"eventData":{}})"), typeMismatch, path + ".event", wrongType},
        {"noEvent", notifyElement(R"({"eventData":{}})"), keyNotFound, path + ".event"},
        {"eventObjectNotAnObject", notifyElement("[]"), typeMismatch, path},
    });
}

// A newer service may send kinds of events this client has no case for: such a change is set
// aside by its code and name, and the other changes of the same notification are kept.
TEST(ChangeEvents, UnknownAndCaselessEventsAreSetAsideKeepingTheOthers) {
    const auto change = [](const std::string& event) {
        return R"({"version":1,"latestChangeEvent":)" + event + R"(,"trigger":{}})";
    };
    const std::string starred = change(eventObject("NuvloStarred", kStar));
    for (const std::string name : {"NuvloUnStarred", "nuvloCreated", "NuvloCreated ", "SomethingNew", "NuvloPinned",
                                   "NuvloUnpinned", "NuvloPinRankUpdated", "ChannelNuvloRankChanged",
                                   "ChannelViewUpdated"}) {
        SCOPED_TRACE(name);
        const auto decoded = decodeJSON<ChangeNotifyData>(R"({"codes":{"a":)" + starred + R"(,"b":)" +
                                                          change(eventObject(name, kPinRank)) + R"(,"c":)" + starred +
                                                          "}}");
        EXPECT_EQ(decoded.codes.size(), 2u);
        EXPECT_TRUE(decoded.codes.contains("a") && decoded.codes.contains("c"));
        EXPECT_EQ(decoded.skipped, (std::vector<ChangeNotifyData::SkippedChange>{{"b", name}}));
    }
}

TEST(ChangeEvents, PayloadRulesFailTheWholeNotification) {
    const std::string data = "codes.c1.latestChangeEvent.eventData";
    const auto failure = [&](std::string name, std::string event, std::string eventData, DecodingErrorKind kind,
                             std::string where) {
        return DecodeFailure{std::move(name), notifyElement(eventObject(event, eventData)), kind, data + where};
    };
    expectDecodeFailures<ChangeNotifyData>({
        {"missingEventData", notifyElement(R"({"event":"WorkspaceUpdated"})"), keyNotFound, data},
        {"fieldlessDataStillNeedsTheKey", notifyElement(R"({"event":"ChannelFieldUpdated"})"), keyNotFound, data},
        failure("pinRankNeedsAfter", "ChannelPinNuvloRankChanged", without(kPinRank, {"afterNuvloId"}), keyNotFound,
                ".afterNuvloId"),
        failure("deletedNeedsCreateAt", "NuvloDeleted", without(kPostDeleted, {"createAt"}), keyNotFound, ".createAt"),
        failure("createAtAsText", "NuvloDeleted", edited(kPostDeleted, {{"createAt", R"("2024-01-01")"}}), typeMismatch,
                ".createAt"),
        failure("fractionalCount", "NuvloViewed", edited(kPostViewed, {{"nuvloInfo.viewedMemberInfo.counts", "3.5"}}),
                dataCorrupted, ".nuvloInfo.viewedMemberInfo.counts"),
        failure("viewedWithoutSummary", "NuvloViewed", without(kPostViewed, {"nuvloInfo.viewedMemberInfo"}), keyNotFound,
                ".nuvloInfo.viewedMemberInfo"),
        failure("numericID", "NuvloStarred", edited(kStar, {{"nuvloId", "42"}}), typeMismatch, ".nuvloId"),
        failure("flagAsNumber", "WorkspaceUpdated", edited(kWorkspaceUpdated, {{"broadcastToRoom", "1"}}), typeMismatch,
                ".broadcastToRoom"),
        failure("infoOfNumberList", "WorkspaceUpdated", edited(kWorkspaceUpdated, {{"workspaceInfo", R"({"n":[1,2]})"}}),
                typeMismatch, ".workspaceInfo.n"),
        failure("commentWithoutMedias", "CommentCreated", without(kCommentCreated, {"medias"}), keyNotFound, ".medias"),
        failure("nullUnreadCount", "ThreadsUnreadCountUpdated", edited(kUnreadCount, {{"threadsUnreadCount", "null"}}),
                valueNotFound, ".threadsUnreadCount"),
        failure("dmNeedsTheCount", "DMUnreadCountUpdated", without(kUnreadCount, {"threadsUnreadCount"}), keyNotFound,
                ".threadsUnreadCount"),
        failure("reactionIDAsNumber", "ReactionDeleted", edited(kReactionDeleted, {{"reactionId", "7"}}), typeMismatch,
                ".reactionId"),
        failure("badNestedPost", "NuvloCreated", edited(kPostContent, {{"nuvloInfo.title", "1"}}), typeMismatch,
                ".nuvloInfo.title"),
    });
}

TEST(ChangeEvents, LenientWhereTheWireIsOptional) {
    // Optional keys missing or null, extra keys ignored, files of a status comment ignored.
    for (const auto& [event, eventData] : std::vector<std::pair<std::string, std::string>>{
             {"NuvloCreated", edited(kPostContent, {{"afterNuvloId", "null"}, {"extra", "1"}})},
             {"MemberLeft", "null"},
             {"StatusCommentCreated", without(kCommentCreated, {"files", "medias"})},
             {"NuvloViewed", edited(kPostViewed, {{"nuvloInfo.viewedMemberInfo.members", "[]"}})},
             {"WorkspaceUpdated", edited(kWorkspaceUpdated, {{"workspaceInfo", "{}"}})},
             {"ChannelFieldUpdated", R"({"a":1})"},
         }) {
        SCOPED_TRACE(event);
        EXPECT_NO_THROW((void)decodeEvent(eventObject(event, eventData)));
    }
    // A payload-less case does not read "eventData" at all.
    EXPECT_EQ(caseOf(decodeEvent(R"({"event":"MemberLeft"})")), "workspace.2");
}

TEST(ChangeNotifyData, EnvelopeOfCodes) {
    const auto empty = decodeJSON<ChangeNotifyData>(R"({"codes":{}})");
    EXPECT_TRUE(empty.codes.empty());

    const auto traced = decodeJSON<ChangeNotifyData>(
        R"({"codes":{"a":{"version":2,"latestChangeEvent":{"event":"MemberLeft"},"trigger":{"nuvloTraceId":"t1"}}}})");
    EXPECT_EQ(traced.codes.at("a").version, 2);
    EXPECT_EQ(traced.codes.at("a").trigger.nuvloTraceID, "t1");

    const std::string good = R"({"version":1,"latestChangeEvent":{"event":"MemberLeft"},"trigger":{}})";
    expectDecodeFailures<ChangeNotifyData>({
        {"noCodes", "{}", keyNotFound, "codes"},
        {"codesNotAnObject", R"({"codes":[]})", typeMismatch, "codes"},
        {"noTrigger", R"({"codes":{"a":)" + without(good, {"trigger"}) + "}}", keyNotFound, "codes.a.trigger"},
        {"triggerNotAnObject", R"({"codes":{"a":)" + edited(good, {{"trigger", "1"}}) + "}}", typeMismatch,
         "codes.a.trigger"},
        {"noVersion", R"({"codes":{"a":)" + without(good, {"version"}) + "}}", keyNotFound, "codes.a.version"},
        // One bad change fails the notification, whatever the others hold.
        {"oneBadChange", R"({"codes":{"a":)" + good + R"(,"b":)" +
                             edited(good, {{"latestChangeEvent", R"({"event":"NuvloStarred","eventData":{}})"}}) + "}}",
         keyNotFound, "codes.b.latestChangeEvent.eventData.workspaceId"},
    });
}

TEST(ChangeEventNames, CategoryOfEachName) {
    EXPECT_EQ(changeEventType("ChannelPinNuvloRankChanged"), Latest::EventType(NuvloEventType::channelPinNuvloRankChanged));
    EXPECT_EQ(changeEventType("ChannelNuvloRankChanged"), Latest::EventType(NuvloEventType::channelNuvloRankChanged));
    EXPECT_EQ(changeEventType("ChannelFieldUpdated"), Latest::EventType(ViewEventType::channelFieldUpdated));
    EXPECT_EQ(changeEventType("ChannelUpdated"), Latest::EventType(ChannelEventType::channelUpdated));
    EXPECT_EQ(changeEventType("WorkspaceBoardCreated"), Latest::EventType(BoardEventType::workspaceBoardCreated));
    EXPECT_EQ(changeEventType("WorkspaceUpdated"), Latest::EventType(WorkspaceEventType::workspaceUpdated));
    EXPECT_EQ(changeEventType("NuvloUnstarred"), Latest::EventType(NuvloEventType::nuvloUnStarred));
    EXPECT_EQ(changeEventType("NuvloUnStarred"), std::nullopt);
    EXPECT_EQ(changeEventType(" NuvloCreated"), std::nullopt);
}

}  // namespace
