/*
 * Feeds the response parser with bytes built in memory and compares the text written for a request
 * head, so no socket is needed. The helpers produce compressed and chunked bodies, and two tables
 * of cases run them through parameterized tests. Bytes enter through feed, finish reports the end
 * of the connection, and takeResponse hands over the decoded result once the parser is complete.
 * Failures come as HTTPTransportError, and the cases compare its kind.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "NuvloAWS/HTTP/HTTPRequest.h"
#include "NuvloAWS/HTTP/HTTPResponseParser.h"
#include "NuvloAWS/HTTP/HTTPTransportError.h"

namespace {

using namespace nuvlo::aws;

// zlib framing: 16 + 15 gzip, 15 zlib-wrapped deflate, -15 raw deflate.
std::string compress(const std::string& data, int windowBits) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // The single deflate call below must finish in one go, so the buffer gets zlib's upper bound
    // for this input plus 32 spare bytes. It is cut to total_out afterwards.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Writes each piece with its length in hex, so 1000 bytes are announced as 3e8 and 333 as 14d, and
// then adds the zero-length chunk that ends the body. An empty body gives that last chunk alone.
// The piece size must be above zero, or the loop would not advance.
std::string chunked(const std::string& body, std::size_t piece) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); i += piece) {
        const auto part = body.substr(i, piece);
        char size[16];
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// The text is 80,890 bytes long, so pieces of 1000 give 80 full chunks and one of 890.
const std::string kText = [] {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + " of a body that compresses well\n";
    return text;
}();

struct ResponseCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    std::string name;
    std::string wire;
    int status;
    std::string body;
    // Expected false when the server says close, when the protocol is HTTP/1.0, and when only the
    // end of the connection ends the body.
    bool keepAlive;
    bool needsEOF = false;  // the body runs to the end of the connection
};

std::vector<ResponseCase> responseCases() {
    const auto gzip = compress(kText, 16 + 15);
    const auto zlibDeflate = compress(kText, 15);
    const auto rawDeflate = compress(kText, -15);
    // Several cases rest on rules that are easy to miss. Gzip members may follow one another and
    // decode to joined text, and "deflate" is accepted with and without the zlib wrapper. An
    // interim 100 is passed over for the final answer, and a 204 is complete without any length.
    return {
        {"ContentLength", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-Empty:\r\nETag: \"e\"\r\n\r\nhello", 200, "hello", true},
        {"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(kText, 1000), 200, kText, true},
        {"GzipChunked",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(gzip, 333), 200, kText, true},
        {"GzipTwoMembers",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(2 * gzip.size()) + "\r\n\r\n" + gzip + gzip,
         200, kText + kText, true},
        {"DeflateZlib", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(zlibDeflate.size()) +
                            "\r\n\r\n" + zlibDeflate,
         200, kText, true},
        {"DeflateRaw", "HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " + std::to_string(rawDeflate.size()) +
                           "\r\n\r\n" + rawDeflate,
         200, kText, true},
        {"ContinueThenAnswer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 403 Forbidden\r\nContent-Length: 3\r\n\r\nno!", 403, "no!", true},
        {"ConnectionClose", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok", 200, "ok", false},
        {"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", 204, "", true},
        {"UntilEOF", "HTTP/1.1 200 OK\r\n\r\nall of it", 200, "all of it", false, true},
        {"HTTP10", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", 200, "ok", false},
    };
}

class ResponseParsing : public testing::TestWithParam<ResponseCase> {};

// Every split of the bytes into two reads must give the same response.
TEST_P(ResponseParsing, GivesTheSameResponseForEverySplit) {
    const auto& c = GetParam();
    // Up to 799 bytes each position is tried. Longer wires move in steps to keep the test quick:
    // 8,000 bytes give a step of 20 and 401 splits.
    const std::size_t stride = std::max<std::size_t>(1, c.wire.size() / 400);
    for (std::size_t split = 0; split <= c.wire.size(); split += stride) {
        HTTPResponseParser parser;
        // The first part lies inside the response, so all of it must be consumed even when it
        // stops in the middle of a header, a chunk size or a gzip stream.
        EXPECT_EQ(parser.feed(std::string_view(c.wire).substr(0, split)), split);
        parser.feed(std::string_view(c.wire).substr(split));
        if (c.needsEOF) {
            // Without a length or chunks the parser cannot know that the body is over until finish
            // is called; the other cases must complete without that call.
            EXPECT_FALSE(parser.isComplete());
            parser.finish();
        }
        ASSERT_TRUE(parser.isComplete()) << "split at " << split;
        EXPECT_EQ(parser.keepAlive(), c.keepAlive);
        const auto response = parser.takeResponse();
        EXPECT_EQ(response.status, c.status);
        ASSERT_EQ(response.body, c.body) << "split at " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Wire, ResponseParsing, testing::ValuesIn(responseCases()),
                         [](const auto& info) { return info.param.name; });

TEST(HTTPResponseParser, KeepsHeadersInOrderIncludingEmptyValues) {
    HTTPResponseParser parser;
    parser.feed("HTTP/1.1 200 OK\r\nX-Empty:\r\nx-amz-request-id: R1\r\nContent-Length: 0\r\n\r\n");
    const auto response = parser.takeResponse();
    ASSERT_EQ(response.headers.size(), 3u);
    EXPECT_EQ(response.headers[0], (std::pair<std::string, std::string>{"X-Empty", ""}));
    // Lookup ignores case, while the stored names keep the spelling and order in which they
    // arrived.
    EXPECT_EQ(response.header("X-AMZ-REQUEST-ID"), "R1");
    EXPECT_EQ(response.reason, "OK");
}

TEST(HTTPResponseParser, LeavesBytesAfterTheResponse) {
    HTTPResponseParser parser;
    const std::string wire = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokHTTP/1.1 200 OK\r\n";
    // feed returns how many bytes it used: the head takes 38 and the body 2, so it stops at 40 and
    // leaves the next response to the caller.
    EXPECT_EQ(parser.feed(wire), wire.find("okHTTP") + 2);
    EXPECT_TRUE(parser.isComplete());
}

struct FailureCase {
    std::string name;
    std::string wire;
    HTTPTransportErrorKind kind;
    bool atEnd = false;  // fails only when the connection ends
};

class ResponseFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ResponseFailure, ThrowsTheTypedError) {
    const auto& c = GetParam();
    HTTPResponseLimits limits;
    // Small limits let short inputs exceed them. The body limit applies to decoded bytes: 100,000
    // equal letters compress to far fewer than 1000 bytes and must still be refused.
    limits.maxBodyBytes = 1000;
    limits.maxHeaderBytes = 200;
    HTTPResponseParser parser(limits);
    try {
        parser.feed(c.wire);
        // Cases without atEnd have to throw inside feed, before the connection ends; otherwise the
        // FAIL below is reached.
        if (c.atEnd) parser.finish();
        FAIL() << "no error";
    } catch (const HTTPTransportError& error) {
        EXPECT_EQ(error.kind(), c.kind) << error.what();
        // Only the case with no bytes at all expects false, which separates a connection that
        // closed silently from one that broke off during an answer.
        EXPECT_EQ(error.responseStarted(), !c.wire.empty());
    }
}

// A length together with chunked coding is refused from the head alone, since the two could
// disagree about where the body ends. CutShort delivers 3 of 10 promised bytes, and TruncatedGzip
// stops after 40 bytes, so both are detected only at the end of the connection.
INSTANTIATE_TEST_SUITE_P(
    Wire, ResponseFailure,
    testing::ValuesIn(std::vector<FailureCase>{
        {"NotHTTP", "SSH-2.0-OpenSSH\r\n", HTTPTransportErrorKind::malformedResponse},
        {"BadChunkSize", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", HTTPTransportErrorKind::malformedResponse},
        {"LengthAndChunked", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
         HTTPTransportErrorKind::malformedResponse},
        {"UnknownEncoding", "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 1\r\n\r\nx",
         HTTPTransportErrorKind::malformedResponse},
        {"CorruptGzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 12\r\n\r\nnot gzip at!",
         HTTPTransportErrorKind::malformedResponse},
        {"TruncatedGzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + compress(kText, 31).substr(0, 40),
         HTTPTransportErrorKind::malformedResponse, true},
        {"GzipBomb", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + compress(std::string(100000, 'a'), 31),
         HTTPTransportErrorKind::responseTooLarge},
        {"BodyTooLarge", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + std::string(5000, 'x'),
         HTTPTransportErrorKind::responseTooLarge},
        {"HeadersTooLarge", "HTTP/1.1 200 OK\r\nX-Big: " + std::string(300, 'h') + "\r\n\r\n", HTTPTransportErrorKind::responseTooLarge},
        {"CutShort", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", HTTPTransportErrorKind::connectionClosed, true},
        {"NothingAtAll", "", HTTPTransportErrorKind::connectionClosed, true},
    }),
    [](const auto& info) { return info.param.name; });

TEST(HTTPRequestHead, WritesLengthAndRefusesTextThatBreaksFraming) {
    // The caller's headers come first, in their order; Content-Length is taken from the three-byte
    // body and the accepted codings follow.
    HTTPRequest request{"PUT", "/b/k?x-id=PutObject", {{"Host", "h:1"}, {"Content-Type", "image/png"}}, QByteArray("abc")};
    EXPECT_EQ(serializeRequestHead(request),
              "PUT /b/k?x-id=PutObject HTTP/1.1\r\nHost: h:1\r\nContent-Type: image/png\r\nContent-Length: 3\r\n"
              "Accept-Encoding: gzip, deflate\r\n\r\n");

    // A line break in a value would start a header of its own, and a space in the target would
    // split the request line. A caller's length of 10 for a body of 3 would leave the server
    // waiting for 7 more bytes.
    const std::vector<HTTPRequest> refused{
        {"PUT", "/k", {{"X-Injected", "a\r\nEvil: 1"}}, {}},
        {"PUT", "/k", {{"Bad Name", "v"}}, {}},
        {"PUT", "/k with space", {}, {}},
        {"GET\r\n", "/k", {}, {}},
        {"PUT", "/k", {{"Content-Length", "10"}}, QByteArray("abc")},
        {"PUT", "/k", {{"Transfer-Encoding", "chunked"}}, QByteArray("abc")},
    };
    for (const auto& bad : refused) {
        try {
            serializeRequestHead(bad);
            // ADD_FAILURE does not leave the test, so the remaining requests are still tried after
            // one is wrongly accepted.
            ADD_FAILURE() << "accepted " << bad.method << " " << bad.target;
        } catch (const HTTPTransportError& error) {
            EXPECT_EQ(error.kind(), HTTPTransportErrorKind::invalidRequest);
        }
    }
}

}  // namespace
