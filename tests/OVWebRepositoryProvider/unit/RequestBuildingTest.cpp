#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/Date.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/RequestBuilding.h"
#include "OVWebRepositoryProvider/TestCall.h"

namespace {

using namespace orvane::web;
using nuvlo::runtime::Date;
using orvane::web::testing::TestCall;

struct Common {
    std::int64_t version = 0;
    std::int64_t apiVersion = 0;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("version", &Common::version), required("apiVersion", &Common::apiVersion)};
    }
};

// Every form a query value can take.
struct Forms {
    std::string text;
    std::int64_t count = 0;
    double whole = 0;
    double fraction = 0;
    bool yes = false;
    bool no = false;
    nuvlo::runtime::Date at;
    std::optional<std::string> absent;
    std::vector<std::string> list;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("text", &Forms::text),       required("count", &Forms::count),
                          required("whole", &Forms::whole),     required("fraction", &Forms::fraction),
                          required("yes", &Forms::yes),         required("no", &Forms::no),
                          required("at", &Forms::at),           optional("absent", &Forms::absent),
                          required("list", &Forms::list)};
    }
};

struct Nothing {
    std::optional<std::string> note;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{optional("note", &Nothing::note)};
    }
};

TestCall call(std::string path) {
    TestCall made;
    made.path_ = std::move(path);
    return made;
}

TEST(RequestBuilding, JoinsBaseAndPathAsTheyAre) {
    struct Case {
        const char* base;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"https://api.example", "/items/1", "https://api.example/items/1"},
        {"https://api.example", "items", "https://api.exampleitems"},
        {"https://127.0.0.1:18442", "/auth/user/", "https://127.0.0.1:18442/auth/user/"},
        {"https://api.example/prefix", "/a//b", "https://api.example/prefix/a//b"},
        {"https://api.example", "/f2b/v1/workspaces?userId=u1", "https://api.example/f2b/v1/workspaces?userId=u1"},
        {"https://api.example", "/list?", "https://api.example/list"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(urlRequest(call(c.path), c.base).url, c.url) << c.base << " + " << c.path;
    }
}

TEST(RequestBuilding, RefusesTextsThatAreNoURL) {
    for (const char* base : {"", "not a url", "https://exa mple", "//host-only", "mailto:"}) {
        try {
            urlRequest(call("/x"), base);
            ADD_FAILURE() << base;
        } catch (const APIError& error) {
            EXPECT_EQ(error.kind(), APIError::Kind::invalidURL) << base;
        }
    }
    EXPECT_THROW(urlRequest(call("/a b"), "https://api.example"), APIError);
}

TEST(RequestBuilding, QueryItemsFollowThePathsOwnInOrder) {
    TestCall endpoint = call("/list?a=1");
    endpoint.commonQuery_ = encodable(Common{1700000000123, 2});
    endpoint.query_ = encodable(Nothing{std::string("x y&z=+")});
    EXPECT_EQ(urlRequest(endpoint, "https://h").url,
              "https://h/list?a=1&version=1700000000123&apiVersion=2&note=x%20y%26z%3D%2B");

    endpoint.path_ = "/list";
    endpoint.commonQuery_.reset();
    EXPECT_EQ(urlRequest(endpoint, "https://h").url, "https://h/list?note=x%20y%26z%3D%2B");
}

TEST(RequestBuilding, NoQueryObjectsOrEmptyOnesLeaveNoQuestionMark) {
    TestCall endpoint = call("/list");
    EXPECT_EQ(urlRequest(endpoint, "https://h").url, "https://h/list");
    endpoint.commonQuery_ = encodable(Nothing{});
    endpoint.query_ = encodable(Nothing{});
    EXPECT_EQ(urlRequest(endpoint, "https://h").url, "https://h/list");
}

TEST(RequestBuilding, QueryValueForms) {
    TestCall endpoint = call("/q");
    endpoint.query_ = encodable(Forms{"a/b", -12, 2.0, 0.25, true, false, nuvlo::runtime::Date::fromSecondsSince1970(1.9),
                                      std::nullopt, {"x", "y"}});
    EXPECT_EQ(urlRequest(endpoint, "https://h").url,
              "https://h/q?text=a%2Fb&count=-12&whole=2&fraction=0.25&yes=1&no=0&at=1"
              "&list=%5B%22x%22%2C%22y%22%5D");

    const struct {
        const char* json;
        const char* text;
    } values[] = {{R"("plain")", "plain"}, {"3", "3"},  {"-2.0", "-2"},       {"1e300", "1e+300"},
                  {"true", "1"},           {"false", "0"}, {"null", "null"}, {R"({"k":[1]})", R"({"k":[1]})"}};
    for (const auto& v : values) EXPECT_EQ(queryValueText(boost::json::parse(v.json)), v.text) << v.json;
}

TEST(RequestBuilding, QueryObjectMustBeAJSONObject) {
    TestCall endpoint = call("/q");
    endpoint.query_ = encodable(std::vector<int>{1, 2});
    EXPECT_THROW(urlRequest(endpoint, "https://h"), NotDictionaryError);
    endpoint.query_ = encodable(std::string("text"));
    EXPECT_THROW(urlRequest(endpoint, "https://h"), NotDictionaryError);
}

TEST(RequestBuilding, MethodHeadersBodyAndTimeOut) {
    TestCall endpoint = call("/items");
    endpoint.method_ = APIMethod::del;
    URLRequest request = urlRequest(endpoint, "https://h");
    EXPECT_EQ(request.method, "DELETE");
    EXPECT_TRUE(request.headers.empty());
    EXPECT_FALSE(request.body);
    EXPECT_EQ(request.timeout, std::chrono::seconds(60));

    endpoint.method_ = APIMethod::patch;
    endpoint.headers_ = HeaderFields{{"Accept", "application/json"}, {"X-Trace", "1"}};
    endpoint.body_ = R"({"a":1})";
    endpoint.carriesCredentials_ = true;
    request = urlRequest(endpoint, "https://h");
    EXPECT_EQ(request.method, "PATCH");
    EXPECT_EQ(request.headers, *endpoint.headers_);
    EXPECT_EQ(request.body, endpoint.body_);
    EXPECT_TRUE(request.carriesCredentials);
}

TEST(RequestBuilding, MethodTexts) {
    const std::pair<APIMethod, const char*> methods[] = {
        {APIMethod::get, "GET"}, {APIMethod::post, "POST"}, {APIMethod::del, "DELETE"}, {APIMethod::patch, "PATCH"}};
    for (const auto& [method, text] : methods) {
        EXPECT_EQ(rawValue(method), text);
        EXPECT_EQ(apiMethodFromRawValue(text), method);
    }
    EXPECT_FALSE(apiMethodFromRawValue("get"));
    EXPECT_FALSE(apiMethodFromRawValue("PUT"));
}

TEST(RequestBuilding, BodiesWriteWholeSeconds) {
    struct Stamp {
        nuvlo::runtime::Date at;
        std::string name;
        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("at", &Stamp::at), required("name", &Stamp::name)};
        }
    };
    EXPECT_EQ(encodeBody(Stamp{nuvlo::runtime::Date::fromSecondsSince1970(-2.9), "n"}), R"({"at":-2,"name":"n"})");
    EXPECT_EQ(nuvlo::core::coding::encodeJSON(Stamp{nuvlo::runtime::Date::fromSecondsSince1970(2.5), "n"}), R"({"at":2.5,"name":"n"})");
}

TEST(RequestBuilding, MultipartLayout) {
    struct Form {
        std::string a;
        bool flag = true;
        std::int64_t n = 3;
        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("a", &Form::a), required("flag", &Form::flag), required("n", &Form::n)};
        }
    };
    struct Single {
        std::string a;
        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("a", &Single::a)};
        }
    };
    EXPECT_EQ(encodeMultipartBody(encodable(Single{"1"}), "B"),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--B--\r\n");
    // Only strings have content; other values give empty parts.
    EXPECT_EQ(encodeMultipartBody(encodable(Form{"x"}), "B"),
              "\r\n--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nx"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"flag\"\r\n\r\n"
              "\r\n--B\r\nContent-Disposition: form-data; name=\"n\"\r\n\r\n"
              "\r\n--B--\r\n");
    EXPECT_THROW(encodeMultipartBody(encodable(std::vector<int>{}), "B"), NotDictionaryError);
}

TEST(RequestBuilding, PathSegmentsFromOutsideIDs) {
    const std::pair<const char*, const char*> cases[] = {
        {"abc-123_x.y~z", "abc-123_x.y~z"}, {"a/b", "a%2Fb"},   {"a?b#c", "a%3Fb%23c"}, {"50%", "50%25"},
        {"x y", "x%20y"},                   {"caf\xC3\xA9", "caf%C3%A9"}, {"a:leave", "a%3Aleave"},
        {"...", "..."},
    };
    for (const auto& [id, segment] : cases) EXPECT_EQ(pathSegment(id), segment) << id;
    // None of these can stand as one segment: "a//b", "a/./b" and "a/../b" name other resources.
    for (const char* id : {"", ".", ".."}) EXPECT_THROW(pathSegment(id), APIError) << id;
}

}  // namespace
