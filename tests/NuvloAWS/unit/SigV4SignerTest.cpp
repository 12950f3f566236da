// The published SigV4 test suite (testdata/aws-sigv4 at the top of the repository): each case
// gives a raw request and the expected canonical request, string to sign, signature and
// Authorization header.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NuvloAWS/Signing/Crypto.h"
#include "NuvloAWS/Signing/SigV4Signer.h"
#include "NuvloAWS/Signing/URIEncoding.h"
#include "NuvloCore/Coding/JSONText.h"

namespace {

namespace fs = std::filesystem;
using namespace nuvlo::aws;

// The directory must exist when the tests are registered, because `directory_iterator` throws on a
// missing path.
const fs::path kVectors = fs::path(NUVLO_SOURCE_DIR) / "testdata" / "aws-sigv4";

// Binary mode keeps the bytes unchanged, which matters because results are compared exactly. A
// file that can't be opened reads as an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Keeps the body beside the request, since the signer is handed only the body's hash.
struct VectorRequest {
    SignableRequest request;
    std::string body;
};

// "METHOD target HTTP/1.1", header lines (a line starting with blanks continues the previous
// value), a blank line, the body. The target's path is taken raw, its query decoded.
VectorRequest parseRequest(const std::string& text) {
    VectorRequest parsed;
    // `position` is the index of the newline that ended the last line read; the header loop
    // continues one past it.
    std::size_t position = text.find('\n');
    const std::string requestLine = text.substr(0, position);
    const auto methodEnd = requestLine.find(' ');
    // Searching from the end lets the target contain spaces: in `GET /a b HTTP/1.1` the method
    // ends at 3 and the version starts at 8, leaving the four characters `/a b`.
    const auto versionStart = requestLine.rfind(" HTTP/");
    parsed.request.method = requestLine.substr(0, methodEnd);
    const std::string target = requestLine.substr(methodEnd + 1, versionStart - methodEnd - 1);
    const auto queryStart = target.find('?');
    parsed.request.path = target.substr(0, queryStart);
    if (queryStart != std::string::npos) {
        std::stringstream query(target.substr(queryStart + 1));
        for (std::string pair; std::getline(query, pair, '&');) {
            // Splits at the first `=`, so `a=b=c` gives the value `b=c`. Without one, the whole
            // pair is the name and the value is empty. The escapes in the vectors must be well
            // formed, as the decoded optional is dereferenced directly.
            const auto eq = pair.find('=');
            parsed.request.query.emplace_back(*uriDecode(pair.substr(0, eq)),
                                              eq == std::string::npos ? "" : *uriDecode(pair.substr(eq + 1)));
        }
    }
    // Stops when the last line had no newline or nothing follows it, so a request without a blank
    // line ends with an empty body.
    while (position != std::string::npos && position + 1 < text.size()) {
        const auto lineEnd = text.find('\n', position + 1);
        const std::string line = text.substr(position + 1, lineEnd == std::string::npos ? std::string::npos : lineEnd - position - 1);
        position = lineEnd;
        if (line.empty()) {
            // Everything after the blank line is the body, including its own newlines.
            if (lineEnd != std::string::npos) parsed.body = text.substr(lineEnd + 1);
            break;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !parsed.request.headers.empty()) {
            // The newline and leading blanks are kept, leaving the whitespace rules to the signer
            // under test.
            parsed.request.headers.back().second += "\n" + line;
            continue;
        }
        // Only the first colon separates, so a value may contain more. Blanks after it stay in the
        // value.
        const auto colon = line.find(':');
        parsed.request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 1));
    }
    return parsed;
}

nuvlo::runtime::Date parseTimestamp(const std::string& text) {
    // `strptime` sets just the fields it parses, so the rest must start at zero. `timegm` then
    // reads them as UTC; `mktime` would shift the result by the machine's time zone.
    std::tm utc{};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return nuvlo::runtime::Date::fromSecondsSince1970(static_cast<double>(timegm(&utc)));
}

std::string authorizationLine(const std::string& signedRequest) {
    const auto start = signedRequest.find("Authorization:");
    const auto end = signedRequest.find('\n', start);
    // 14 is the length of `Authorization:`. No blank is skipped after it, so the value must follow
    // the colon directly.
    return signedRequest.substr(start + 14, end - start - 14);
}

std::vector<std::string> vectorNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kVectors)) {
        if (entry.is_directory() && fs::exists(entry.path() / "context.json")) names.push_back(entry.path().filename());
    }
    // Directory iteration has no defined order; sorting keeps the test order the same between
    // runs.
    std::sort(names.begin(), names.end());
    return names;
}

class SigV4Vector : public testing::TestWithParam<std::string> {};

TEST_P(SigV4Vector, SignsAsPublished) {
    const fs::path directory = kVectors / GetParam();
    // `context` holds its own copy of the object, and `keys` refers into it, so it must stay alive
    // for the rest of the test.
    const auto context = nuvlo::core::coding::parseJSON(readFile(directory / "context.json")).as_object();
    const auto& keys = context.at("credentials").as_object();
    auto parsed = parseRequest(readFile(directory / "request.txt"));
    // The hash has to be set before signing because it is part of the canonical request.
    parsed.request.payloadHash = sha256Hex(parsed.body);

    AWSCredentials credentials{std::string(keys.at("access_key_id").as_string()),
                               std::string(keys.at("secret_access_key").as_string()), "", std::nullopt};
    // "omit_session_token": the token is added after signing and is not part of the signature.
    const bool omitToken = context.contains("omit_session_token") && context.at("omit_session_token").as_bool();
    if (keys.contains("token") && !omitToken) credentials.sessionToken = keys.at("token").as_string();

    const SigV4Signer signer({std::string(context.at("region").as_string()), std::string(context.at("service").as_string()),
                              context.at("normalize").as_bool(), context.at("sign_body").as_bool()});
    const auto result = signer.sign(parsed.request, credentials, parseTimestamp(std::string(context.at("timestamp").as_string())));

    // The checks follow the order of derivation, each value being computed from the one before, so
    // the first failure points to the step that went wrong.
    EXPECT_EQ(result.canonicalRequest, readFile(directory / "header-canonical-request.txt"));
    EXPECT_EQ(result.stringToSign, readFile(directory / "header-string-to-sign.txt"));
    EXPECT_EQ(result.signature, readFile(directory / "header-signature.txt"));
    // `Authorization` must be the last header returned, which the next check relies on too.
    EXPECT_EQ(result.headers.back().first, "Authorization");
    EXPECT_EQ(result.headers.back().second, authorizationLine(readFile(directory / "header-signed-request.txt")));
}

INSTANTIATE_TEST_SUITE_P(Published, SigV4Vector, testing::ValuesIn(vectorNames()),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in parameter
                             // names, so `a-b` becomes `a_b`. The results must stay unique.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(SigV4Signer, S3SignsThePathAsSentAndThePayloadHashHeader) {
    // The last two settings are the same as in the vector test: no path normalising, and a signed
    // payload hash header.
    const SigV4Signer signer({"us-east-1", "s3", false, true});
    SignableRequest request{"PUT", "/bucket/upload/a b/./x~y.png", {{"x-id", "PutObject"}}, {{"Host", "example.com"}},
                            sha256Hex("")};
    const auto result = signer.sign(request, {"AKID", "secret", "token", std::nullopt},
                                    nuvlo::runtime::Date::fromSecondsSince1970(1'440'938'160));
    // Without normalising, the `.` segment stays and the space is escaped once.
    EXPECT_EQ(SigV4Signer::canonicalPath(request.path, false), "/bucket/upload/a%20b/./x~y.png");
    // The surrounding newlines pin the path and query as complete, adjacent lines.
    EXPECT_NE(result.canonicalRequest.find("\n/bucket/upload/a%20b/./x~y.png\nx-id=PutObject\n"), std::string::npos);
    EXPECT_NE(result.canonicalRequest.find("x-amz-content-sha256:" + sha256Hex("") + "\n"), std::string::npos);
    // Signed names are lower case, sorted and joined by semicolons. Just `Host` came from the
    // request; the signer added the others.
    EXPECT_NE(result.canonicalRequest.find("\nhost;x-amz-content-sha256;x-amz-date;x-amz-security-token\n"),
              std::string::npos);
    // The count doesn't include `Host`, so the result lists the added headers and not those passed
    // in. Asserting it first protects the indexing below.
    ASSERT_EQ(result.headers.size(), 4u);
    EXPECT_EQ(result.headers[0], (std::pair<std::string, std::string>{"X-Amz-Date", "20150830T123600Z"}));
    EXPECT_EQ(result.headers[1], (std::pair<std::string, std::string>{"X-Amz-Security-Token", "token"}));
}

TEST(URIEncoding, EncodesAllButUnreservedAndRoundTrips) {
    // A slash is escaped here but kept by `uriEncodePath`, where it separates segments.
    EXPECT_EQ(uriEncode("a b/c~d.e_f-g%+"), "a%20b%2Fc~d.e_f-g%25%2B");
    EXPECT_EQ(uriEncodePath("/ü/x y"), "/%C3%BC/x%20y");
    // Lower-case hex digits must decode as well.
    EXPECT_EQ(uriDecode("a%20b%2fc"), "a b/c");
    EXPECT_EQ(uriDecode("%E1%88%B4"), "\xE1\x88\xB4");
    // A cut-off or non-hex escape fails the whole decode instead of returning a partial string.
    EXPECT_EQ(uriDecode("bad%2"), std::nullopt);
    EXPECT_EQ(uriDecode("bad%zz"), std::nullopt);
}

}  // namespace
