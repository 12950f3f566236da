/*
 * Builds and reads the framed JSON messages that one start of the program sends to another, and
 * pins down their exact bytes. A message goes through encodeInstanceFrame, then in pieces through
 * an InstanceFrameReader, whose payload decodeInstanceMessage turns back into fields. The size cap
 * is checked on both ends, when encoding and when a header announces its length. Payloads that are
 * framed well but hold the wrong content fail only in the decoder.
 */
#include <gtest/gtest.h>

#include <string>

#include "NuvloCore/Coding/DecodingError.h"
#include "Platform/LocalSocket/InstanceMessage.h"
#include "Platform/LocalSocket/SingleInstanceError.h"

namespace {

using namespace nuvlo::platform;

// Builds the frame by hand, without the encoder, so that a mistake in the encoder cannot hide in
// the expected value.
std::string frameOf(const std::string& payload) {
    std::string frame(4, '\0');
    const auto length = static_cast<std::uint32_t>(payload.size());
    // The highest byte goes first: a payload of 300 bytes (0x012C) gets the header 00 00 01 2C.
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    return frame + payload;
}

TEST(InstanceMessage, FrameIsBigEndianLengthThenCompactJSON) {
    InstanceMessage message;
    message.arguments = {"nuvlocapture://callback?token=a&state=b", "--upload", "shot 1.png"};
    message.workingDirectory = "/home/user";
    message.activationToken = "launcher-42_TIME123456";
    // The comparison is byte for byte, so key order and the absence of spaces are part of what is
    // fixed here.
    const std::string expectedPayload =
        R"({"version":1,"arguments":["nuvlocapture://callback?token=a&state=b","--upload","shot 1.png"],)"
        R"("workingDirectory":"/home/user","activationToken":"launcher-42_TIME123456"})";
    EXPECT_EQ(encodeInstanceFrame(message), frameOf(expectedPayload));

    InstanceFrameReader reader;
    const std::string frame = encodeInstanceFrame(message);
    // Arriving a byte at a time, the header split too.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        // Every byte but the last must leave the reader waiting, including the first three, when
        // the length itself is not yet known.
        ASSERT_EQ(reader.append(frame.substr(i, 1)), InstanceFrameReader::State::incomplete) << i;
    }
    ASSERT_EQ(reader.append(frame.substr(frame.size() - 1)), InstanceFrameReader::State::complete);
    const InstanceMessage decoded = decodeInstanceMessage(reader.payload());
    EXPECT_EQ(decoded.arguments, message.arguments);
    EXPECT_EQ(decoded.workingDirectory, message.workingDirectory);
    EXPECT_EQ(decoded.activationToken, message.activationToken);
}

TEST(InstanceMessage, ArgumentsBeyondTheCapAreNotSent) {
    InstanceMessage message;
    // The argument alone fills the cap, so the JSON around it pushes the payload over.
    message.arguments = {std::string(kMaxInstanceFrame, 'a')};
    try {
        encodeInstanceFrame(message);
        FAIL() << "encoded an oversized message";
    } catch (const SingleInstanceError& error) {
        EXPECT_EQ(error.kind(), SingleInstanceError::Kind::messageTooLarge);
    }
}

TEST(InstanceMessage, ReaderRefusesADeclaredLengthBeyondTheCapBeforeReadingIt) {
    InstanceFrameReader reader;
    std::string header(4, '\0');
    const auto length = static_cast<std::uint32_t>(kMaxInstanceFrame + 1);
    for (int i = 0; i < 4; ++i) header[static_cast<std::size_t>(i)] = static_cast<char>((length >> (24 - 8 * i)) & 0xFF);
    EXPECT_EQ(reader.append(header), InstanceFrameReader::State::tooLarge);
    // The refusal is final: later bytes do not bring the reader back to a usable state.
    EXPECT_EQ(reader.append("more"), InstanceFrameReader::State::tooLarge);

    InstanceFrameReader atTheCap;
    // The cap itself is still allowed. Spaces are enough as payload because the reader counts
    // bytes and leaves the JSON to the decoder.
    EXPECT_EQ(atTheCap.append(frameOf(std::string(kMaxInstanceFrame, ' '))), InstanceFrameReader::State::complete);
}

TEST(InstanceMessage, PayloadsThatAreNotAVersionOneMessageAreRefused) {
    const char* const payloads[] = {
        "",
        "{not json",
        "[]",
        R"({"arguments":["a"]})",
        R"({"version":2,"arguments":["a"]})",
        R"({"version":"1","arguments":["a"]})",
        R"({"version":1})",
        R"({"version":1,"arguments":"a"})",
        R"({"version":1,"arguments":[1]})",
        R"({"version":1,"arguments":["a"],"workingDirectory":7})",
    };
    for (const char* payload : payloads) {
        EXPECT_THROW(decodeInstanceMessage(payload), nuvlo::core::coding::DecodingError) << payload;
    }
    // Keys a later version may add are ignored.
    EXPECT_EQ(decodeInstanceMessage(R"({"version":1,"arguments":[],"sentAt":5})").arguments.size(), 0u);
}

}  // namespace
