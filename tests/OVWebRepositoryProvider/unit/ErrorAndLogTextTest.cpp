#include <gtest/gtest.h>

#include <string>

#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/BodyText.h"
#include "OVWebRepositoryProvider/URLRequest.h"

namespace {

using namespace orvane::web;

TEST(APIError, DescriptionTexts) {
    EXPECT_EQ(APIError::invalidURL().errorDescription(), "Invalid URL");
    EXPECT_EQ(APIError::unexpectedResponse().errorDescription(), "Unexpected response from the server");
    EXPECT_EQ(APIError::imageDeserialization().errorDescription(), "Cannot deserialize image from Data");
    EXPECT_EQ(APIError::parameterInvalid().errorDescription(), "Parameter invalid");

    const APIError withHeaders = APIError::httpCode(404, R"({"message":"gone"})",
                                                    APIError::Headers{{"content-type", "application/json"}});
    EXPECT_EQ(withHeaders.errorDescription(),
              R"(Unexpected HTTP code: 404, reason: {"message":"gone"}, response headers: ["content-type": "application/json"])");
    EXPECT_EQ(withHeaders.status(), 404);
    EXPECT_STREQ(withHeaders.what(), withHeaders.errorDescription().c_str());
    EXPECT_EQ(APIError::httpCode(500, "", std::nullopt).errorDescription(),
              "Unexpected HTTP code: 500, reason: , response headers: [:]");
}

TEST(APIError, TheTextCarriesNoCookieOrTokenOfTheAnswerButTheAccessorsKeepThem) {
    const APIError error = APIError::httpCode(
        401, R"({"message":"expired","refresh_token":"rt-SECRET-1"})",
        APIError::Headers{{"Set-Cookie", "session=SECRET-2; Path=/; HttpOnly"}, {"X-Request-Id", "r-7"}});
    const std::string text = error.errorDescription();
    for (const char* secret : {"SECRET-1", "SECRET-2"}) EXPECT_EQ(text.find(secret), std::string::npos) << text;
    EXPECT_NE(text.find(R"("Set-Cookie": "<redacted>")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("X-Request-Id": "r-7")"), std::string::npos) << text;
    EXPECT_NE(text.find("expired"), std::string::npos) << text;
    EXPECT_STREQ(error.what(), text.c_str());
    EXPECT_EQ(error.headers()->at("Set-Cookie"), "session=SECRET-2; Path=/; HttpOnly");
}

TEST(BodyText, ReasonTextOfErrorBodies) {
    struct Case {
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"{ \"message\" : \"no\",\n \"code\": 3 }", R"({"message":"no","code":3})"},
        {"[1, 2]", "[1,2]"},
        {"plain failure", "plain failure"},
        {"42", "42"},  // a bare number is no JSON document for the reader; the text stays
        {std::string("\xFF\xFE broken"), ""},
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) EXPECT_EQ(jsonText(c.body), c.text) << c.body;
}

TEST(BodyText, UTF8Validation) {
    for (const char* valid : {"", "ascii", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
        EXPECT_TRUE(isValidUTF8(valid)) << valid;
    }
    for (const char* invalid : {"\x80", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(isValidUTF8(invalid));
    }
}

TEST(RequestLogText, ShowsNeverForNoBodyAndSortsKeys) {
    URLRequest request;
    request.method = "GET";
    request.url = "https://h/items";
    const std::string text = logDescription(request);
    EXPECT_EQ(text,
              "{\n"
              "  \"body\" : \"Never\",\n"
              "  \"headers\" : {\n\n  },\n"
              "  \"href\" : \"https://h/items\",\n"
              "  \"method\" : \"GET\"\n"
              "}");
    EXPECT_EQ(URLRequest{}.description().method, "Unknown");
    EXPECT_EQ(URLRequest{}.description().href, "Unknown");
    URLRequest binary;
    binary.body = std::string("\xFF", 1);
    EXPECT_EQ(binary.description().body, "serialize error");
}

TEST(RequestLogText, NeverShowsCredentials) {
    URLRequest request;
    request.method = "POST";
    request.url = "wss://h/socket?authToken=Bearer%20secret-token-1&x=1";
    request.headers = {{"Authorization", "Bearer secret-token-1"}, {"Accept", "application/json"}};
    request.body = R"({"token":"secret-token-1","name":"n"})";
    std::string text = logDescription(request);
    EXPECT_EQ(text.find("secret-token-1"), std::string::npos) << text;
    EXPECT_NE(text.find("application/json"), std::string::npos) << text;
    EXPECT_NE(text.find("name"), std::string::npos) << text;

    request.headers = {{"Authorization", "Basic c2VjcmV0LWNsaWVudA=="}};
    request.body = "--B\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\nhunter2-password\r\n--B--\r\n";
    request.carriesCredentials = true;
    text = logDescription(request);
    EXPECT_EQ(text.find("hunter2-password"), std::string::npos) << text;
    EXPECT_EQ(text.find("c2VjcmV0LWNsaWVudA=="), std::string::npos) << text;
}

}  // namespace
