#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "NuvloRuntime/Redaction.h"

namespace {

using namespace nuvlo::runtime;

struct Case {
    std::string input;
    std::string expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.input; }

TEST(Redaction, SensitiveHeadersAreRecognisedWhateverTheirCase) {
    for (const char* name : {"Authorization", "authorization", "PROXY-AUTHORIZATION", "Cookie", "set-cookie",
                             "X-Amz-Security-Token", "X-Refresh-Token", "X-Api-Key", " Authorization "}) {
        EXPECT_TRUE(isSensitiveHeader(name)) << name;
    }
    for (const char* name : {"Content-Type", "Accept", "X-Amz-Date", "Host", "Content-Length", ""}) {
        EXPECT_FALSE(isSensitiveHeader(name)) << name;
    }
}

class RedactHeader : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RedactHeader, KeepsOnlyWhatIsHarmless) {
    const auto& row = GetParam();
    EXPECT_EQ(redactHeader(row[0], row[1]), row[2]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactHeader,
    testing::Values(std::vector<std::string>{"Authorization", "Bearer eyJhbGciOi.abc.def", "Bearer <redacted>"},
                    std::vector<std::string>{"authorization", "Basic dXNlcjpwYXNz", "Basic <redacted>"},
                    std::vector<std::string>{"Authorization",
                                             "AWS4-HMAC-SHA256 Credential=AKIA/20240101/us-east-1/s3/aws4_request, "
                                             "SignedHeaders=host, Signature=abcdef",
                                             "AWS4-HMAC-SHA256 <redacted>"},
                    std::vector<std::string>{"Authorization", "opaquetoken", "<redacted>"},
                    std::vector<std::string>{"Cookie", "session=abc; theme=dark", "<redacted>"},
                    std::vector<std::string>{"Set-Cookie", "id=1; Path=/; HttpOnly", "<redacted>"},
                    std::vector<std::string>{"X-Amz-Security-Token", "FwoGZXIvYXdzE", "<redacted>"},
                    std::vector<std::string>{"Content-Type", "application/json", "application/json"},
                    std::vector<std::string>{"Authorization", "", ""}));

class RedactURL : public testing::TestWithParam<Case> {};

TEST_P(RedactURL, DropsUserInformationAndSensitiveParameters) {
    EXPECT_EQ(redactURL(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedactURL,
    testing::Values(
        Case{"https://127.0.0.1:18442/api/v1/workspaces?limit=10", "https://127.0.0.1:18442/api/v1/workspaces?limit=10"},
        Case{"https://user:pa55@example.test/path", "https://example.test/path"},
        Case{"https://user@example.test", "https://example.test"},
        Case{"wss://h/ws?token=abc&room=1", "wss://h/ws?token=<redacted>&room=1"},
        Case{"https://h/p?access_token=a&REFRESH_TOKEN=b&Password=c&code=d&state=e",
             "https://h/p?access_token=<redacted>&REFRESH_TOKEN=<redacted>&Password=<redacted>&code=<redacted>&state=e"},
        Case{"https://bucket.h/k.png?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIA%2F2024&X-Amz-Date=20240101T000000Z"
             "&X-Amz-Security-Token=Fwo&X-Amz-Signature=ab12",
             "https://bucket.h/k.png?X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=<redacted>&X-Amz-Date=20240101T000000Z"
             "&X-Amz-Security-Token=<redacted>&X-Amz-Signature=<redacted>"},
        Case{"nuvlo-capture://callback#access_token=xyz&expires_in=3600",
             "nuvlo-capture://callback#access_token=<redacted>&expires_in=3600"},
        Case{"https://h/p?token=abc#section", "https://h/p?token=<redacted>#section"},
        Case{"https://h/p#plain-anchor", "https://h/p#plain-anchor"},
        Case{"/api/login?password=x&user=y", "/api/login?password=<redacted>&user=y"},
        Case{"https://h/p?access%5Ftoken=z", "https://h/p?access%5Ftoken=<redacted>"},
        Case{"https://h/p?token=", "https://h/p?token="},
        Case{"https://h/p?next=https://a:b@evil/x", "https://h/p?next=https://a:b@evil/x"},
        Case{"", ""}));

class RedactText : public testing::TestWithParam<Case> {};

TEST_P(RedactText, HidesCredentialsInFreeText) { EXPECT_EQ(redactText(GetParam().input), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Table, RedactText,
    testing::Values(
        Case{"request with Bearer eyJ.abc.def failed", "request with Bearer <redacted> failed"},
        Case{"bearer   tok", "bearer   <redacted>"},
        Case{"Basic dXNlcjpwYXNzd29yZA==", "Basic <redacted>"},
        Case{"Basic information is shown", "Basic information is shown"},
        Case{"Authorization: Bearer abc\r\nAccept: */*\r\nCookie: a=b",
             "Authorization: Bearer <redacted>\r\nAccept: */*\r\nCookie: <redacted>"},
        Case{R"({"token":"abc","name":"n","refreshToken" : "def","password":"p\"q","code":"481516"})",
             R"({"token":"<redacted>","name":"n","refreshToken" : "<redacted>","password":"<redacted>","code":"<redacted>"})"},
        // A number under "code" is a status; a code to sign in with is text.
        Case{R"({"code":404,"message":"not found","codes":["a"]})", R"({"code":404,"message":"not found","codes":["a"]})"},
        Case{R"({"Credentials":{"AccessKeyId":"AKIA","SecretKey":"s3cr","SessionToken":"st"}})",
             R"({"Credentials":<redacted>})"},
        Case{R"({"Keys":{"AccessKeyId":"AKIA","SecretKey":"s3cr","Expiration":1}})",
             R"({"Keys":{"AccessKeyId":"<redacted>","SecretKey":"<redacted>","Expiration":1}})"},
        Case{R"(body "{\"accessToken\":\"abc\",\"id\":\"1\"}")",
             R"(body "{\"accessToken\":\"<redacted>\",\"id\":\"1\"}")"},
        Case{"open https://u:p@h/cb?token=t1 now", "open https://h/cb?token=<redacted> now"},
        Case{"grant_type=password&username=a&password=b", "grant_type=password&username=a&password=<redacted>"},
        Case{"code=abc&state=1", "code=<redacted>&state=1"},
        Case{"HTTP status code=401", "HTTP status code=401"},
        Case{"Credential=AKIA/2024/us-east-1/s3/aws4_request, SignedHeaders=host, Signature=ff00",
             "Credential=<redacted>, SignedHeaders=host, Signature=<redacted>"},
        Case{"nothing secret here: 42 items", "nothing secret here: 42 items"},
        Case{R"({"id":"x","items":["a","b"],"token":)", R"({"id":"x","items":["a","b"],"token":)"},
        // Values that are not strings, keys written with escapes or at length, pairs as arrays.
        Case{R"({"token": 12345678, "count": 3})", R"({"token": <redacted>, "count": 3})"},
        Case{R"({"pin":-1.5e3,"password":null,"secret":true})", R"({"pin":-1.5e3,"password":null,"secret":true})"},
        Case{R"({"refreshToken":987})", R"({"refreshToken":<redacted>})"},
        Case{R"({"\u0074oken":"abc","\u0041ccess_Token":"def"})", R"({"\u0074oken":"<redacted>","\u0041ccess_Token":"<redacted>"})"},
        Case{R"(body "{\"\\u0074oken\":\"abc\"}")", R"(body "{\"\\u0074oken\":\"<redacted>\"}")"},
        Case{"{\"" + std::string(80, 'x') + "_token\":\"abc\"}", "{\"" + std::string(80, 'x') + "_token\":\"<redacted>\"}"},
        Case{R"([["token","SECRET"],["Accept","*/*"],[ "password" , 42 ]])",
             R"([["token","<redacted>"],["Accept","*/*"],[ "password" , <redacted> ]])"},
        Case{R"(x "[\"token\",\"SECRET\"]")", R"(x "[\"token\",\"<redacted>\"]")"},
        Case{R"(["a","token","b"])", R"(["a","token","b"])"},
        // Whatever the shape of the value under a sensitive key.
        Case{R"({"token":["S"],"id":1})", R"({"token":<redacted>,"id":1})"},
        Case{R"({"token":{"value":"S"},"id":1})", R"({"token":<redacted>,"id":1})"},
        Case{R"({"secret" : [{"a":"]}"}, "S"], "n": [1])", R"({"secret" : <redacted>, "n": [1])"},
        Case{R"(x "{\"token\":[\"S\"],\"id\":1}")", R"(x "{\"token\":<redacted>,\"id\":1}")"},
        Case{R"({'token':'S', 'id': 'x'})", R"({'token':'<redacted>', 'id': 'x'})"},
        Case{R"({'password': "it's", 'token': {'v': ['S', "]"]}, 'n': 1})",
             R"({'password': "<redacted>", 'token': <redacted>, 'n': 1})"},
        Case{R"({"token":["S","T)", R"({"token":<redacted>)"},
        Case{"it's the user's turn: go", "it's the user's turn: go"},
        // A JSON Web Token is a credential wherever it stands.
        Case{"reply eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0.sig-_x done", "reply <redacted> done"},
        Case{R"({"id":"eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1In0"})", R"({"id":"<redacted>"})"},
        Case{"/p/eyJhbGciOi.eyJzdWIi.c2ln?x=1", "/p/<redacted>?x=1"},
        Case{"monkeyJazz.band eyJust.a eyJ", "monkeyJazz.band eyJust.a eyJ"},
        // A value cut short (a capped line) is hidden to the end.
        Case{R"({"id":1,"password":"hunter2-and-then-the-line-end)", R"({"id":1,"password":"<redacted>)"},
        // A sign-in code sent as a number is a secret; a number that reads as a status is not.
        Case{R"({"code":654321,"status":{"code":503}})", R"({"code":<redacted>,"status":{"code":503}})"},
        Case{R"({"code":"S37","error":{"code":4001}})", R"({"code":"<redacted>","error":{"code":<redacted>}})"},
        // Unquoted keys of prose and dumps: one word after the colon goes, the message stays.
        Case{"otp: S37", "otp: <redacted>"},
        Case{"sign-in refused (otp:S37) after 3 tries", "sign-in refused (otp:<redacted>) after 3 tries"},
        Case{"login failed, password: hunter2 was rejected", "login failed, password: <redacted> was rejected"},
        Case{"retry at 12:30, see https://h/x, status: 503", "retry at 12:30, see https://h/x, status: 503"},
        Case{"Authorization: Bearer abc", "Authorization: Bearer <redacted>"},
        // Text that once took quadratic time still comes out right.
        Case{"a=a=token=x=y&b=1", "a=a=token=<redacted>&b=1"},
        Case{"", ""}));

// Every key of this system's own payloads, links and headers that carries a secret, as its wire
// table spells it: a payload holding it keeps everything but the secret, however the key is
// written ("writeKey", "writekey", "WRITEKEY", "write_key").
TEST(Redaction, EverySecretOfTheWireTablesIsHiddenWhateverTheCaseOfItsKey) {
    struct Row {
        const char* key;
        const char* where;  // which payload carries it
    };
    const Row rows[] = {
        {"token", "the sign-in callback, the user and token records, the agent socket's query"},
        {"access_token", "the sign-in answer"},
        {"refresh_token", "the sign-in answer"},
        {"authToken", "the workspace socket's query"},
        {"authorization", "the workspace socket's envelope"},
        {"deviceToken", "the push registration"},
        {"password", "the password sign-in and sign-up forms"},
        {"code", "the sign-up forms"},
        {"otp", "a one-time sign-in code"},
        {"verifyCode", "a verification code"},
        {"VerificationCode", "a verification code"},
        {"otpCode", "a one-time sign-in code"},
        {"authCode", "an authorization code"},
        {"signupCode", "a sign-up code"},
        {"signInCode", "a sign-in code"},
        {"writeKey", "the analytics settings"},
        {"AccessKeyId", "the object storage's credentials"},
        {"SecretKey", "the object storage's credentials"},
        {"SessionToken", "the object storage's credentials"},
        {"X-Amz-Credential", "a signed object link"},
        {"X-Amz-Signature", "a signed object link"},
        {"X-Amz-Security-Token", "a signed object link"},
    };
    const auto variants = [](const std::string& key) {
        std::string lower, upper, snake;
        for (const char c : key) {
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (std::isupper(static_cast<unsigned char>(c)) && !snake.empty() && snake.back() != '_' && snake.back() != '-') {
                snake += '_';
            }
            snake += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return std::vector<std::string>{key, lower, upper, snake};
    };
    const std::string secret = "Zq7-secret-481516";
    for (const Row& row : rows) {
        for (const std::string& key : variants(row.key)) {
            SCOPED_TRACE(key + " (" + row.where + ")");
            EXPECT_EQ(redactText(R"({"id":"keep-1",")" + key + R"(":")" + secret + R"(","n":2})"),
                      R"({"id":"keep-1",")" + key + R"(":"<redacted>","n":2})");
            EXPECT_EQ(redactText(R"(body "{\")" + key + R"(\":\")" + secret + R"(\"}")"),
                      R"(body "{\")" + key + R"(\":\"<redacted>\"}")");
            EXPECT_EQ(redactURL("https://h/p?id=keep-1&" + key + "=" + secret), "https://h/p?id=keep-1&" + key + "=<redacted>");
            EXPECT_EQ(redactText(key + "=" + secret + "&id=keep-1"), key + "=<redacted>&id=keep-1");
        }
    }
    // Numbers are secrets under every key but "code", where they are statuses.
    EXPECT_EQ(redactText(R"({"otp":481516,"verify_code":2342,"code":401})"),
              R"({"otp":<redacted>,"verify_code":<redacted>,"code":401})");
}

TEST(Redaction, TextRedactionIsStableWhenAppliedTwice) {
    const std::string once = redactText(
        "Authorization: Bearer abc\n{\"password\":\"x\"} https://h/?token=y Basic dXNlcjpwYXNz");
    EXPECT_EQ(redactText(once), once);
    EXPECT_EQ(once.find("abc"), std::string::npos);
    EXPECT_EQ(once.find("dXNlcjpwYXNz"), std::string::npos);
}

TEST(Redaction, LongTextIsCutAtACharacterBoundaryAndSaysHowMuch) {
    EXPECT_EQ(redactForLog("short", 10), "short");
    EXPECT_EQ(redactForLog("abcdef", 4), "abcd [2 bytes cut]");
    // "é" is two bytes: the cut moves before it rather than split it.
    EXPECT_EQ(redactForLog("abc\xC3\xA9z", 4), "abc [3 bytes cut]");
    EXPECT_EQ(redactForLog(R"({"password":"hunter2"})", 16), R"({"password":"<redacted> [6 bytes cut])");
    EXPECT_EQ(cutText("abc\xC3\xA9z", 4), "abc [3 bytes cut]");
    EXPECT_EQ(cutText("password=x", 64), "password=x");
    EXPECT_EQ(cutText(std::string(4 << 20, 'e')).size(), kPeerTextLimit + std::string(" [4193280 bytes cut]").size());
}

TEST(Redaction, PathologicalRepetitionsComeOutWhole) {
    // Shapes that made the passes re-read the rest of the text for every character.
    for (const std::string unit : {"a=", "\"\":", "[\"", "\\\"x\\\":", "https://", "\"token\":\"\\\"", "{'token':[",
                                   "x':", "eyJaaaa.", "\"token\":[\"]", "otp:", "otp: "}) {
        std::string text;
        for (int i = 0; i < 20000; ++i) text += unit;
        const std::string redacted = redactText(text);
        EXPECT_FALSE(redacted.empty()) << unit;
        EXPECT_EQ(redactText(redacted), redacted) << unit;
    }
}

}  // namespace
