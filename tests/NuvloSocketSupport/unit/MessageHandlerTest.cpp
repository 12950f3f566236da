/*
 * Feeds raw frame text to the message handler and checks the three things that can come out:
 * events passed to the callback, log records and text on standard output. A frame's path decides
 * first: without a known one the frame is logged as an error and dropped. Otherwise it is logged,
 * except for sync, and decoded, and ends in one callback or in an error record after the frame's
 * own lines. Comparing whole logs keeps both the order of the records and the absence of extra
 * ones under test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "NuvloSocketSupport/NuvloSocketMessageHandler.h"
#include "SocketTestSupport.h"

namespace {

using namespace nuvlo::socketsupport;
using namespace socket_test;
using Record = ComponentLog::Record;
constexpr auto kInfo = spdlog::level::info;
constexpr auto kError = spdlog::level::err;

// The results of one frame. Standard output is kept apart from the log because some decoding
// errors are also written there.
struct Handled {
    std::vector<IncomingMessageType> events;
    std::vector<Record> log;
    std::string standardOutput;
};

Handled handle(const std::string& text) {
    // Created before the handler and read after the call, so the records belong to this frame.
    // Each call of handle starts with a new log and a new handler.
    const ComponentLog log("NuvloSocketMessageHandler");
    nuvlo::runtime::ManualClock clock;
    const NuvloSocketMessageHandler handler(clock);
    Handled result;
    ::testing::internal::CaptureStdout();
    handler.handleMessage(text, [&](IncomingMessageType event) { result.events.push_back(std::move(event)); });
    // Ends the capture begun above and returns its text. GoogleTest allows one capture of standard
    // output at a time, so each start needs its matching end before the next frame is handled.
    result.standardOutput = ::testing::internal::GetCapturedStdout();
    result.log = log.records();
    return result;
}

// The lines of a frame that is logged: its ID and length at info, the body at debug only.
std::vector<Record> frameLines(const std::string& prefix, const std::string& id, const std::string& text) {
    // The length counts bytes of the whole frame as received. Passing the same text that went to
    // the handler keeps both lines in step with it.
    return {{kInfo, prefix + "id " + id + ", " + std::to_string(text.size()) + " bytes"},
            {spdlog::level::debug, prefix + text}};
}

// The rest follows the path directly and so starts with a comma; left empty, it gives a frame with
// no data.
std::string frame(const std::string& path, const std::string& rest = "") {
    return R"({"id":"f1","action":"message","path":")" + path + R"(")" + rest + "}";
}

TEST(SocketMessageHandler, LogsAndDropsFramesWithoutAKnownPath) {
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    // Three outcomes are covered. Text that isn't a JSON object, including invalid UTF-8 inside an
    // otherwise known path, is logged as {}. An object whose path is missing or not a string is
    // logged as itself. A string that matches no incoming path, such as connect or Sync, is named
    // in the record.
    const std::vector<Case> cases{
        {"emptyObject", "{}", "{}"},
        {"array", "[1,2]", "{}"},
        {"plainText", "hello", "{}"},
        {"notUTF8", "{\"path\":\"sync\xff\"}", "{}"},
        {"noPath", R"({"id":"x"})", R"({"id":"x"})"},
        {"numericPath", R"({"path":5})", R"({"path":5})"},
        {"outgoingPath", frame("connect"), "Unknown path: connect"},
        {"pathInOtherCase", frame("Sync"), "Unknown path: Sync"},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.name);
        const auto handled = handle(expected.text);
        EXPECT_TRUE(handled.events.empty());
        // The whole log must be this one error record: without a known path there is no info or
        // debug line for the frame.
        EXPECT_EQ(handled.log, (std::vector<Record>{{kError, expected.logged}}));
    }
}

TEST(SocketMessageHandler, CallsBackOnceWithTheCaseOfThePath) {
    const std::string room = R"({"memberId":"m1","status":{"mode":"online"},"roomId":"workspace:w1","connectionId":"c1"})";
    const std::string members = R"({"all":{},"update":{"memberId":"m1","roomId":"r","type":"leave"}})";
    struct Case {
        std::string text;
        IncomingMessagePath path;
        std::string infoPrefix;  // empty: not logged
    };
    // Covers frames with no data, with an empty array and with one element; each has to give one
    // event. The sync row has an empty prefix since that frame leaves no record at all.
    const std::vector<Case> cases{
        {frame("connect_success"), IncomingMessagePath::connectSuccess, "on connect: "},
        {frame("connect_hello_ack", R"(,"data":[{"connectionId":"c1"}])"), IncomingMessagePath::helloAck, "on hello ack: "},
        {frame("join_room", R"(,"data":[)" + room + "]"), IncomingMessagePath::joinRoom, "on join room: "},
        {frame("join_room_ack", R"(,"data":[)" + room + "]"), IncomingMessagePath::joinRoomAck, "on join room ack: "},
        {frame("room_members", R"(,"data":[)" + members + "]"), IncomingMessagePath::roomMembers, "on room members: "},
        {frame("room_status", R"(,"data":[)" + room + "]"), IncomingMessagePath::roomStatus, "on room status: "},
        {frame("sync", R"(,"data":[)" + members + "]"), IncomingMessagePath::sync, ""},
        {frame("change_notify", R"(,"data":[])"), IncomingMessagePath::changeNotify, "on change notify: "},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.text);
        const auto handled = handle(expected.text);
        ASSERT_EQ(handled.events.size(), 1u);
        EXPECT_EQ(handled.events[0].path(), expected.path);
        if (expected.infoPrefix.empty()) {
            EXPECT_TRUE(handled.log.empty());
        } else {
            EXPECT_EQ(handled.log, frameLines(expected.infoPrefix, "f1", expected.text));
        }
    }
}

// Missing data is not a failure: the event keeps its type and the receiver has to check the
// optional before reading the payload.
TEST(SocketMessageHandler, AFrameWithoutDataKeepsItsCaseWithoutPayload) {
    const auto handled = handle(frame("connect_success"));
    ASSERT_EQ(handled.events.size(), 1u);
    const auto* success = std::get_if<IncomingMessageType::ConnectSuccess>(&handled.events[0].value);
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->message.data, std::nullopt);
}

TEST(SocketMessageHandler, AnUndecodableEnvelopeIsLoggedAfterItsInfoLine) {
    const std::string text = R"({"path":"connect_success","data":[]})";  // no "id", no "action"
    const auto handled = handle(text);
    EXPECT_TRUE(handled.events.empty());
    // The frame's two lines come before the error, with "-" standing in for the ID the frame
    // lacks.
    auto expectedLog = frameLines("on connect: ", "-", text);
    expectedLog.push_back({kError, "Unhandled message: " + text});
    EXPECT_EQ(handled.log, expectedLog);
    EXPECT_EQ(handled.standardOutput, "") << "only room acknowledgements and change notifications are dumped";
}

TEST(SocketMessageHandler, UndecodableChangeNotificationsAndRoomAcksDumpTheErrorToStandardOutput) {
    // The first frame lacks the post's fields, the second lacks all of the acknowledgement but
    // "memberId". Both have a known path and fail inside data[0].
    for (const std::string& text :
         {changeNotifyFrame(notifyElement(eventObject("NuvloCreated", "{}"))),
          frame("join_room_ack", R"(,"data":[{"memberId":"m1"}])")}) {
        SCOPED_TRACE(text);
        const auto handled = handle(text);
        EXPECT_TRUE(handled.events.empty());
        // Two lines for the frame itself, then the error. The count is asserted because the third
        // record is read next.
        ASSERT_EQ(handled.log.size(), 3u);
        EXPECT_EQ(handled.log[2].level, kError);
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(handled.log[2].text.rfind("Unhandled message: {", 0), 0u) << handled.log[2].text;
        EXPECT_NE(handled.standardOutput.find("DecodingError."), std::string::npos) << handled.standardOutput;
        EXPECT_NE(handled.standardOutput.find("codingPath: data[0]."), std::string::npos) << handled.standardOutput;
    }
}

TEST(SocketMessageHandler, AChangeOfAnUnknownKindIsLoggedAndTheOthersArrive) {
    const std::string kept = notifyElement(eventObject("MemberLeft", "{}"));
    // Written out by hand so that the change has the code n1, which the log record below must
    // name.
    const std::string unknown = R"({"codes":{"n1":{"version":1,"latestChangeEvent":)" +
                                eventObject("SomethingNew", "{}") + R"(,"trigger":{}}}})";
    const auto handled = handle(changeNotifyFrame(kept + "," + unknown));
    ASSERT_EQ(handled.events.size(), 1u);
    const auto* notify = std::get_if<IncomingMessageType::ChangeNotify>(&handled.events[0].value);
    ASSERT_NE(notify, nullptr);
    // The unknown change is dropped from its element, not the element from the frame: both arrive,
    // the second with no codes left. A receiver must therefore cope with an empty notification.
    ASSERT_EQ(notify->message.data->size(), 2u);
    EXPECT_EQ(notify->message.data->at(0).codes.size(), 1u);
    EXPECT_TRUE(notify->message.data->at(1).codes.empty());
    EXPECT_EQ(handled.log.back(), (Record{kInfo, "Skipped change n1: no case for the event SomethingNew"}));
}

// One handler takes three frames in a row. The "{" in the middle ends too early and must leave
// nothing behind that affects the next frame, so the list holds two paths and not one or three.
TEST(SocketMessageHandler, HandlesFramesIndependently) {
    nuvlo::runtime::ManualClock clock;
    const NuvloSocketMessageHandler handler(clock);
    std::vector<IncomingMessagePath> paths;
    const auto collect = [&](IncomingMessageType event) { paths.push_back(event.path()); };
    handler.handleMessage(frame("connect_hello_ack", R"(,"data":[{"connectionId":"c1"}])"), collect);
    handler.handleMessage("{", collect);
    handler.handleMessage(frame("connect_hello_ack"), collect);
    EXPECT_EQ(paths, (std::vector{IncomingMessagePath::helloAck, IncomingMessagePath::helloAck}));
}

}  // namespace
