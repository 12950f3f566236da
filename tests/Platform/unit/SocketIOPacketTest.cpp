/*
 * Checks the text codecs of the two packet layers and the reading of the handshake that opens a
 * connection. Accepted packets are tested in both directions: a frame is decoded, compared field
 * by field, then encoded and compared with the text it came from. Refused input must end in a
 * PacketError, so a parser exception of another type escaping a decoder fails the test as well.
 * The layers nest: the data of an engine message frame is itself a socket packet, and the data of
 * an engine open frame is the handshake JSON.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <optional>
#include <string>

#include "Platform/SocketIO/EnginePacket.h"
#include "Platform/SocketIO/PacketError.h"
#include "Platform/SocketIO/SocketPacket.h"

namespace {

using namespace nuvlo::platform::socketio;
using namespace std::chrono_literals;
namespace json = boost::json;

// One row serves both directions: text is the decoder's input and also the exact output expected
// from the encoder. It therefore has to be written in the encoder's own form, with no optional
// spaces and with the default namespace left out.
struct SocketPacketCase {
    std::string text;
    SocketPacketType type;
    std::string nsp;
    // No id and id 0 are different things: the row starting with "30" is an acknowledgement that
    // expects 0, not nullopt.
    std::optional<std::int64_t> id;
    std::string data;  // JSON, or empty for none
};

// Lets GoogleTest name a failing row by its packet text; without a stream operator it would fall
// back to dumping the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SocketPacketCase& c) { return out << c.text; }

class SocketPacketRoundTrip : public testing::TestWithParam<SocketPacketCase> {};

TEST_P(SocketPacketRoundTrip, DecodesAndEncodesBack) {
    const auto& c = GetParam();
    const SocketPacket packet = decodeSocketPacket(c.text);
    EXPECT_EQ(packet.type, c.type);
    EXPECT_EQ(packet.nsp, c.nsp);
    EXPECT_EQ(packet.id, c.id);
    // A packet without payload decodes to a JSON null, so an empty data column is turned into null
    // here instead of being parsed, which would throw.
    EXPECT_EQ(packet.data, c.data.empty() ? json::value(nullptr) : json::parse(c.data));
    EXPECT_EQ(encodeSocketPacket(packet), c.text);
}

// The fields follow each other without separators, except that a named namespace ends in a comma.
// "212[...]" is type 2 with id 12, and "2/chat,7[...]" is type 2, namespace "/chat", id 7.
// "39007199254740991[]" is type 3 with the id 2^53 - 1, the largest one accepted here. The R"x(
// form is needed where the payload itself contains a parenthesis followed by a quote, which would
// end a plain raw string early.
INSTANTIATE_TEST_SUITE_P(
    Packets, SocketPacketRoundTrip,
    testing::Values(SocketPacketCase{"0", SocketPacketType::connect, "/", std::nullopt, ""},
                    SocketPacketCase{R"(0{"sid":"abc"})", SocketPacketType::connect, "/", std::nullopt, R"({"sid":"abc"})"},
                    SocketPacketCase{R"(0/admin,{"token":"t"})", SocketPacketType::connect, "/admin", std::nullopt,
                                     R"({"token":"t"})"},
                    SocketPacketCase{"1", SocketPacketType::disconnect, "/", std::nullopt, ""},
                    SocketPacketCase{"1/admin,", SocketPacketType::disconnect, "/admin", std::nullopt, ""},
                    SocketPacketCase{R"(2["hello",1,{"a":[true,null]}])", SocketPacketType::event, "/", std::nullopt,
                                     R"(["hello",1,{"a":[true,null]}])"},
                    SocketPacketCase{R"(212["newMessage",{"arguments":[{}]}])", SocketPacketType::event, "/", 12,
                                     R"(["newMessage",{"arguments":[{}]}])"},
                    SocketPacketCase{R"(2/chat,7["x"])", SocketPacketType::event, "/chat", 7, R"(["x"])"},
                    SocketPacketCase{R"x(30[{"results":"[a](https://h/w/p)"}])x", SocketPacketType::ack, "/", 0,
                                     R"x([{"results":"[a](https://h/w/p)"}])x"},
                    SocketPacketCase{"39007199254740991[]", SocketPacketType::ack, "/", 9007199254740991, "[]"},
                    SocketPacketCase{R"(4{"message":"unauthorized"})", SocketPacketType::connectError, "/", std::nullopt,
                                     R"({"message":"unauthorized"})"},
                    SocketPacketCase{R"(4"refused")", SocketPacketType::connectError, "/", std::nullopt, R"("refused")"}));

TEST(SocketPacket, RefusesMalformedPackets) {
    // The bounds sit next to accepted values: 9007199254740992 is one more than the largest id in
    // the round trip table. "09[]" reads as type 0 followed by id 9, which a connect packet may
    // not carry.
    const char* malformed[] = {
        "",                          // nothing
        "7",                         // unknown type
        "x[]",                       // not a type digit
        R"(51-["a",{"_placeholder":true,"num":0}])",  // binary attachments
        "6-0[]",                     // binary acknowledgement
        "2",                         // event without payload
        "2[]",                       // event without a name
        "2[1]",                      // event whose name is not text
        R"(2{"a":1})",               // event payload not an array
        "3",                         // acknowledgement without id
        R"(3{"a":1})",               // acknowledgement without id, object payload
        "3[",                        // broken JSON
        "31{}",                      // acknowledgement payload not an array
        "1[]",                       // disconnect with payload
        "0[]",                       // connect with an array
        "4",                         // connect error without reason
        "4[1]",                      // connect error with an array
        "09[]",                      // id on a connect packet
        "39007199254740992[]",       // id beyond what survives a JavaScript number
        "312345678901234567[]",      // id too long
        R"(2["a"]trailing)",         // text after the JSON
        "2[\"\xff\"]",               // not UTF-8
    };
    for (const char* text : malformed) {
        EXPECT_THROW(decodeSocketPacket(text), PacketError) << "accepted: " << text;
    }
}

TEST(SocketPacket, RefusesNestingBeyondTheDecoderLimit) {
    // The text is balanced and would be a proper event named "e": 200 arrays inside the event's
    // own array, 201 levels in all. Depth is thus the only ground for refusing it, and the failure
    // has to arrive as a PacketError like any other.
    std::string deep = "2[\"e\",";
    for (int i = 0; i < 200; ++i) deep += '[';
    for (int i = 0; i < 200; ++i) deep += ']';
    deep += ']';
    EXPECT_THROW(decodeSocketPacket(deep), PacketError);
}

TEST(EnginePacket, ReadsTypeAndDataOfEachFrame) {
    // Only the first character belongs to this layer. In 42["a"] the 4 marks a message and the
    // rest, 2["a"], is handed on untouched for the socket decoder to read.
    const std::pair<std::string, EnginePacket> cases[] = {
        {"2", {EnginePacketType::ping, ""}},
        {"3", {EnginePacketType::pong, ""}},
        {"1", {EnginePacketType::close, ""}},
        {"6", {EnginePacketType::noop, ""}},
        {R"(42["a"])", {EnginePacketType::message, R"(2["a"])"}},
        {R"(0{"sid":"s"})", {EnginePacketType::open, R"({"sid":"s"})"}},
    };
    for (const auto& [frame, packet] : cases) {
        EXPECT_EQ(decodeEnginePacket(frame), packet) << frame;
        EXPECT_EQ(encodeEnginePacket(packet), frame);
    }
    // A frame needs a type character, and it has to be one of the known digits: nothing at all, a
    // digit past 6 and a letter are each refused.
    EXPECT_THROW(decodeEnginePacket(""), PacketError);
    EXPECT_THROW(decodeEnginePacket("7"), PacketError);
    EXPECT_THROW(decodeEnginePacket("b"), PacketError);
}

TEST(EngineHandshake, ReadsTheServersHeartbeat) {
    // The decoder takes the data of the open frame, without the leading 0. Both heartbeat values
    // arrive as plain numbers of milliseconds.
    const auto handshake = decodeEngineHandshake(
        R"({"sid":"lv_VI97HAXpY6yYWAAAC","upgrades":[],"pingInterval":25000,"pingTimeout":20000,"maxPayload":1000000})");
    EXPECT_EQ(handshake.sid, "lv_VI97HAXpY6yYWAAAC");
    EXPECT_TRUE(handshake.upgrades.empty());
    EXPECT_EQ(handshake.pingInterval, std::chrono::milliseconds(25000));
    EXPECT_EQ(handshake.pingTimeout, std::chrono::milliseconds(20000));
    EXPECT_EQ(handshake.maxPayload, 1000000);
}

TEST(EngineHandshake, HeartbeatsAreBoundedSoASilentServerIsNoticedWithinTwoMinutes) {
    // The inputs are kept as text because they are pasted straight into the JSON, while the
    // expectations are durations.
    struct Row {
        const char* interval;
        const char* timeout;
        std::chrono::milliseconds expectedInterval;
        std::chrono::milliseconds expectedTimeout;
    };
    // Values are clamped to the range from 1000 ms to 60000 ms, each on its own. 60001 is cut to
    // 60000 while 60000 stays as it is, and 10 and 1 are both raised to 1000. The first row lies
    // within the range and passes unchanged.
    const Row rows[] = {
        {"25000", "20000", 25000ms, 20000ms},
        {"1000000000", "1000000000", 60000ms, 60000ms},  // eleven days each
        {"60001", "60000", 60000ms, 60000ms},
        {"10", "1", 1000ms, 1000ms},
    };
    for (const auto& row : rows) {
        const auto handshake = decodeEngineHandshake(std::string(R"({"sid":"s","pingInterval":)") + row.interval +
                                                     R"(,"pingTimeout":)" + row.timeout + "}");
        EXPECT_EQ(handshake.pingInterval, row.expectedInterval) << row.interval;
        EXPECT_EQ(handshake.pingTimeout, row.expectedTimeout) << row.timeout;
        // The largest possible sum is 60 s + 60 s, which is exactly 120 s, so the comparison has
        // to include equality.
        EXPECT_LE(handshake.pingInterval + handshake.pingTimeout, 120s);
    }
}

TEST(EngineHandshake, RefusesHandshakesWithoutAUsableHeartbeat) {
    // Clamping does not rescue everything. An interval of 10 is raised, but 0 and -5 are refused;
    // 1000000000 is cut down, but 99999999999999 is refused. The last row is 2^64 - 1, which does
    // not fit a signed 64-bit integer. Where a heartbeat value is at fault, the rest of the
    // handshake is acceptable, so the refusal can be traced to that value.
    const char* bad[] = {
        "", "[]", R"({"pingInterval":1,"pingTimeout":1})",                  // no session
        R"({"sid":"","pingInterval":1,"pingTimeout":1})",                    // empty session
        R"({"sid":"s","pingTimeout":1})",                                    // no interval
        R"({"sid":"s","pingInterval":"25000","pingTimeout":1})",             // text interval
        R"({"sid":"s","pingInterval":0,"pingTimeout":1})",                   // zero
        R"({"sid":"s","pingInterval":-5,"pingTimeout":1})",                  // negative
        R"({"sid":"s","pingInterval":1.5,"pingTimeout":1})",                 // fraction
        R"({"sid":"s","pingInterval":99999999999999,"pingTimeout":1})",      // beyond any timer
        R"({"sid":"s","pingInterval":1,"pingTimeout":18446744073709551615})",
    };
    for (const char* text : bad) {
        EXPECT_THROW(decodeEngineHandshake(text), PacketError) << "accepted: " << text;
    }
}

}  // namespace
