/*
 * Checks the JSON envelope in both directions: what the client writes for each kind of message,
 * and which frames it accepts. Outgoing messages are encoded and parsed back into an object, so
 * the tests see the keys that are really sent and can tell an absent key from a null one. Incoming
 * frames are built as text around a path and decoded into a typed envelope. For bad frames the
 * tests compare the kind of error and the coding path it reports, so renaming a key or changing
 * its type shows up here.
 */
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloSocketSupport/IncomingMessageType.h"
#include "NuvloSocketSupport/MessageType.h"
#include "OrvaneEssentials/Bundle.h"
#include "SocketTestSupport.h"

namespace {

using namespace nuvlo::socketsupport;
using namespace socket_test;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;

using RoomData = MessageType::RoomData;

// The frame the client sends for a kind, as a JSON object.
boost::json::object outgoingFrame(const MessageType& type, const std::optional<std::string>& token) {
    // Filled by the callback, whose message has a different type for each kind; text is the form
    // they share. If the callback were not called, the empty text would make the parse below
    // throw.
    std::string text;
    withEnvelope(type, token, [&](const auto& message) { text = encodeJSON(message); });
    return boost::json::parse(text).as_object();
}

// Each kind is encoded twice, with and without a token, and the frame is compared key by key. The
// final size check catches a key that no other line asks about.
TEST(OutgoingEnvelope, EachKindHasItsPathTokenAndPayload) {
    const RoomData room{"workspace:w1", "m1", {RoomStatus::Mode::online}};
    // Differs from room in the mode alone, so the leave_room row shows that the status given by
    // the caller is what gets sent.
    const RoomData leaving{"workspace:w1", "m1", {RoomStatus::Mode::offline}};
    struct Case {
        const char* name;
        MessageType type;
        const char* path;
        // False for hello and leave_room: these leave the token out even when the caller supplies
        // one.
        bool carriesToken;
        std::optional<std::string> data;  // JSON text; nothing: no "data" key
    };
    const std::vector<Case> cases{
        {"hello", MessageType::hello({"u1"}), "connect_hello", false, R"({"userId":"u1"})"},
        {"subscribe", MessageType::subscribeWorkspaces({{"w1", "w2"}, "u1"}), "subscribe", true,
         R"({"workspaceIds":["w1","w2"],"userId":"u1"})"},
        {"joinRoom", MessageType::joinRoom(room), "join_room", true,
         R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"online"}})"},
        {"roomStatus", MessageType::roomStatus(room), "room_status", true,
         R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"online"}})"},
        {"leaveRoom", MessageType::leaveRoom(leaving), "leave_room", false,
         R"({"roomId":"workspace:w1","memberId":"m1","status":{"mode":"offline"}})"},
        {"connect", MessageType::connect(), "connect", true, std::nullopt},
    };
    // The nested braces make a JSON object, because the inner list is a pair that starts with a
    // string. The version is built from the bundle at run time, so a new release doesn't break the
    // test.
    const boost::json::value meta = {{"version", "SwifyNuvlo " + orvane::essentials::bundleShortVersion()}};
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(expected.type.path(), outgoingMessagePath(expected.path));
        // Without a token the frame is still built, with the key missing, even for kinds that
        // would carry one.
        for (const std::optional<std::string>& token : {std::optional<std::string>("tok"), std::optional<std::string>()}) {
            const auto frame = outgoingFrame(expected.type, token);
            EXPECT_TRUE(isFreshIdentifier(frame.at("id").as_string())) << frame;
            EXPECT_EQ(frame.at("action"), "message");
            EXPECT_EQ(frame.at("path"), expected.path);
            EXPECT_EQ(frame.at("meta"), meta) << "no seqNo, only the client's version";
            const auto* authorization = frame.if_contains("authorization");
            // Both must hold. For subscribe with "tok" the key is expected; for subscribe without
            // a token, or hello with one, it must not be there.
            if (expected.carriesToken && token) {
                ASSERT_NE(authorization, nullptr);
                EXPECT_EQ(*authorization, "tok") << "the bare token, no scheme";
            } else {
                EXPECT_EQ(authorization, nullptr) << "absent, not null";
            }
            if (expected.data) {
                ASSERT_TRUE(frame.contains("data"));
                // Compares serialized text, so the order of the members counts as well as their
                // values. Reordering the fields of a payload means changing the table.
                EXPECT_EQ(boost::json::serialize(frame.at("data")), *expected.data);
            } else {
                EXPECT_FALSE(frame.contains("data")) << "absent, not null";
            }
            // Four keys are fixed: id, action, path and meta. The two conditions add 0 or 1 each,
            // so join_room with a token has 6 keys, hello has 5 and connect without a token has 4.
            EXPECT_EQ(frame.size(), 4u + (authorization != nullptr) + frame.contains("data"));
        }
    }
}

// Two envelopes with equal content must still differ in their ID, while an ID passed to
// makeMessage is kept as given.
TEST(OutgoingEnvelope, EveryEnvelopeGetsItsOwnID) {
    const auto first = outgoingFrame(MessageType::connect(), "t");
    const auto second = outgoingFrame(MessageType::connect(), "t");
    EXPECT_NE(first.at("id"), second.at("id"));
    const auto given = makeMessage<nuvlo::core::EmptyData>(std::string("mine"), std::nullopt, MessageAction::message,
                                                     OutgoingMessagePath::connect, std::nullopt);
    EXPECT_EQ(given.id, "mine");
}

// The two directions have separate enums that share some names: join_room and room_status exist in
// both, connect and change_notify in one each. The lookup is exact, so a capital letter or a
// trailing space gives nullopt.
TEST(MessagePaths, MatchExactlyAndOnlyTheirOwnVocabulary) {
    EXPECT_EQ(incomingMessagePath("join_room"), IncomingMessagePath::joinRoom);
    EXPECT_EQ(outgoingMessagePath("join_room"), OutgoingMessagePath::joinRoom);
    EXPECT_EQ(incomingMessagePath("room_status"), IncomingMessagePath::roomStatus);
    EXPECT_EQ(outgoingMessagePath("room_status"), OutgoingMessagePath::roomStatus);
    EXPECT_EQ(incomingMessagePath("connect"), std::nullopt) << "an outgoing path only";
    EXPECT_EQ(outgoingMessagePath("change_notify"), std::nullopt) << "an incoming path only";
    EXPECT_EQ(incomingMessagePath("Join_room"), std::nullopt);
    EXPECT_EQ(incomingMessagePath("join_room "), std::nullopt);
}

// Key styles are mixed on purpose of the format: "connectionId" is in camel case, the nine
// integers in snake case. The tests below remove or replace single keys of this text, so it has to
// stay complete and valid.
const std::string kConnectData =
    R"({"connectionId":"c1","hello_interval":10,"dead_interval":30,"max_retry_connection":3,)"
    R"("retry_connection_interval":5,"room_status_hello_interval":20,"room_status_dead_interval":60,)"
    R"("join_room_max_retry_counts":3,"join_room_max_retry_interval":5,"list_room_interval":15})";

// The rest is appended straight after the path's closing quote, so it must be empty or start with
// a comma.
std::string frame(const std::string& path, const std::string& rest) {
    return R"({"id":"f1","action":"message","path":")" + path + R"(")" + rest + "}";
}

TEST(IncomingEnvelope, OptionalPartsMayBeMissingOrNull) {
    using Envelope = IncomingMessage<ConnectData>;
    // Holds each optional part at once, with "authorization" as an explicit null and an "extra"
    // key that the decoder has to ignore.
    const auto full = decodeJSON<Envelope>(
        frame("connect_success", R"(,"authorization":null,"data":[)" + kConnectData + R"(],"meta":{"seqNo":7,"version":"s"},"extra":1)"));
    EXPECT_EQ(full.authorization, std::nullopt);
    ASSERT_TRUE(full.data);
    ASSERT_EQ(full.data->size(), 1u);
    const ConnectData& settings = full.data->front();
    EXPECT_EQ(settings.connectionID, "c1");
    // The four integers checked here have different values in the input (10, 30, 20 and 15), so
    // two fields read from each other's keys would be noticed.
    EXPECT_EQ(settings.helloInterval, 10);
    EXPECT_EQ(settings.deadInterval, 30);
    EXPECT_EQ(settings.roomStatusHelloInterval, 20);
    EXPECT_EQ(settings.listRoomInterval, 15);
    EXPECT_EQ(full.meta, (MessageMeta{7, "s"}));

    // With no further members the frame still decodes. Absent "data" gives nullopt, which is
    // distinct from an empty array.
    const auto bare = decodeJSON<Envelope>(frame("connect_success", ""));
    EXPECT_EQ(bare.data, std::nullopt);
    EXPECT_EQ(bare.meta, std::nullopt);
    EXPECT_EQ(bare.path, IncomingMessagePath::connectSuccess);
}

TEST(IncomingEnvelope, RejectsWhatDoesNotFitTheEnvelope) {
    using Envelope = IncomingMessage<RoomStatusData>;
    const std::string room = R"({"memberId":"m1","status":{"mode":"online"},"roomId":"workspace:w1","connectionId":"c1"})";
    // Each row gives a name, the frame, the expected error kind and the coding path. The path
    // counts array elements from zero, so a bad mode in the first room reads data[0].status.mode.
    // The path leave_room is refused because it belongs to the outgoing names alone.
    expectDecodeFailures<Envelope>({
        {"metaWithoutVersion", frame("join_room_ack", R"(,"meta":{"seqNo":1})"), keyNotFound, "meta.version"},
        {"unknownAction", edited(frame("join_room_ack", ""), {{"action", R"("Message")"}}), dataCorrupted, "action"},
        {"unknownPath", frame("leave_room", ""), dataCorrupted, "path"},
        {"missingID", without(frame("join_room_ack", ""), {"id"}), keyNotFound, "id"},
        {"numericID", edited(frame("join_room_ack", ""), {{"id", "1"}}), typeMismatch, "id"},
        {"dataNotAnArray", frame("join_room_ack", R"(,"data":)" + room), typeMismatch, "data"},
        {"modeInOtherCase", frame("join_room_ack", R"(,"data":[)" + edited(room, {{"status.mode", R"("Online")"}}) + "]"),
         dataCorrupted, "data[0].status.mode"},
    });
}

// None of the settings has a default: taking away any one key fails the decode and names that key.
TEST(IncomingEnvelope, ConnectSettingsNeedAllTenIntegers) {
    using Envelope = IncomingMessage<ConnectData>;
    for (const char* key : {"connectionId", "hello_interval", "dead_interval", "max_retry_connection",
                            "retry_connection_interval", "room_status_hello_interval", "room_status_dead_interval",
                            "join_room_max_retry_counts", "join_room_max_retry_interval", "list_room_interval"}) {
        expectDecodeFailure<Envelope>({std::string("without ") + key,
                                       frame("connect_success", R"(,"data":[)" + without(kConnectData, {key}) + "]"),
                                       keyNotFound, std::string("data[0].") + key});
    }
    // One bad element spoils the whole array. In the second row the first element is complete, and
    // the error points to data[1].
    expectDecodeFailures<Envelope>({
        {"intervalAsText", frame("connect_success", R"(,"data":[)" + edited(kConnectData, {{"hello_interval", R"("10")"}}) + "]"),
         typeMismatch, "data[0].hello_interval"},
        {"oneGoodOneBad", frame("connect_success", R"(,"data":[)" + kConnectData + "," + without(kConnectData, {"dead_interval"}) + "]"),
         keyNotFound, "data[1].dead_interval"},
    });
}

// Room names are data here, not fixed keys, so "all" is read as a map from room to member IDs. The
// single latest change sits beside it in "update".
TEST(IncomingEnvelope, RoomMembersMapRoomsToMemberLists) {
    const auto members = decodeJSON<IncomingMessage<RoomMembers>>(frame(
        "room_members",
        R"(,"data":[{"all":{"workspace:w1":["m1","m2"]},"update":{"memberId":"m2","roomId":"workspace:w1","type":"join"}}])"));
    ASSERT_TRUE(members.data);
    EXPECT_EQ(members.data->at(0).all.at("workspace:w1"), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(members.data->at(0).update.type, "join");
}

}  // namespace
