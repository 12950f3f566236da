#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloRuntime/Logging.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "OVWebRepositoryProvider/TLSConfiguration.h"
#include "OVWebRepositoryProvider/TestCall.h"
#include "OVWebRepositoryProvider/WebRepositoryProvider.h"
#include "support/CapturingSink.h"
#include "OVWebRepositoryProvider/TestSession.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace orvane::web;
using nuvlo::testing::runTask;
using nuvlo::testing::serviceURL;
using orvane::web::testing::TestCall;

struct Health {
    bool ok = false;
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("ok", &Health::ok)};
    }
};

class TestRepository final : public WebRepositoryProvider {
public:
    explicit TestRepository(std::shared_ptr<URLSession> session = nuvlo::testing::testSession(), std::string base = serviceURL())
        : WebRepositoryProvider({LogOption::request, LogOption::error}, nuvlo::runtime::logger("TestRepository"),
                                std::move(session), std::move(base), {}) {}
};

TestCall health() {
    TestCall call;
    call.path_ = "/health";
    return call;
}

void injectFault(const std::string& json) { nuvlo::testing::controlWithText("fault", json); }

class RequestLayer : public ::testing::Test {
protected:
    void SetUp() override { nuvlo::testing::resetService(); }
};

TEST_F(RequestLayer, DecodesAnAcceptedAnswer) {
    TestRepository repository;
    EXPECT_TRUE(runTask(repository.call<Health>(health())).ok);
    // The same answer as text: the JSON is no string, so the body comes back as it is.
    EXPECT_EQ(runTask(repository.call<std::string>(health())), R"({"ok":true})");
}

TEST_F(RequestLayer, UnauthorizedRunsTheHookOnceBeforeTheCallerSeesTheError) {
    TestRepository repository;
    int hookRuns = 0;
    repository.hooks.unauthorizeHandler = [&] { ++hookRuns; };
    injectFault(R"({"path":"/health","status":401,"body":"{\"message\":\"Unauthorized\"}"})");
    try {
        runTask([](const TestRepository& repo, int& runs) -> QCoro::Task<int> {
            try {
                co_await repo.call<Health>(health());
            } catch (const APIError& error) {
                EXPECT_EQ(runs, 1) << "the hook runs before the error arrives";
                throw;
            }
            co_return 0;
        }(repository, hookRuns));
        ADD_FAILURE() << "no error";
    } catch (const APIError& error) {
        EXPECT_EQ(error.kind(), APIError::Kind::httpCode);
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.reason(), R"({"message":"Unauthorized"})");
    }
    EXPECT_EQ(hookRuns, 1);

    // Accepted as success when the codes include it: no hook.
    injectFault(R"({"path":"/health","status":401,"body":"\"fine\""})");
    EXPECT_EQ(runTask(repository.call<std::string>(health(), HTTPCodes{200, 500})), "fine");
    EXPECT_EQ(hookRuns, 1);
}

TEST_F(RequestLayer, StatusBoundaries) {
    TestRepository repository;
    injectFault(R"({"path":"/health","status":299,"body":"\"edge\""})");
    EXPECT_EQ(runTask(repository.call<std::string>(health())), "edge");
    injectFault(R"({"path":"/health","status":300,"body":"moved"})");
    try {
        runTask(repository.call<std::string>(health()));
        ADD_FAILURE() << "300 accepted";
    } catch (const APIError& error) {
        EXPECT_EQ(error.status(), 300);
        EXPECT_EQ(error.reason(), "moved");
        ASSERT_TRUE(error.headers());
        EXPECT_EQ(error.headers()->at("content-type"), "application/json");
    }
}

TEST_F(RequestLayer, EmptyAndNonJSONBodies) {
    TestRepository repository;
    injectFault(R"({"path":"/health","status":204,"body":""})");
    EXPECT_EQ(runTask(repository.call<std::string>(health())), "");
    injectFault(R"({"path":"/health","status":204,"body":""})");
    EXPECT_THROW(runTask(repository.call<Health>(health())), nuvlo::core::coding::DecodingError);

    injectFault(R"({"path":"/health","status":200,"body":"plain text answer"})");
    EXPECT_EQ(runTask(repository.call<std::string>(health())), "plain text answer");
    injectFault(R"({"path":"/health","mode":"malformed"})");
    EXPECT_THROW(runTask(repository.call<Health>(health())), nuvlo::core::coding::DecodingError);
}

TEST_F(RequestLayer, CompressedAndChunkedAnswers) {
    TestRepository repository;
    for (const char* mode : {"gzip", "chunked"}) {
        injectFault(std::string(R"({"path":"/health","mode":")") + mode + "\"}");
        EXPECT_TRUE(runTask(repository.call<Health>(health())).ok) << mode;
    }
}

TEST_F(RequestLayer, SendsTheRequestAsBuilt) {
    TestRepository repository;
    struct Query {
        std::string b;
        std::string a;
        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("b", &Query::b), required("a", &Query::a)};
        }
    };
    TestCall call;
    call.path_ = "/health?z=0";
    call.method_ = APIMethod::get;
    call.headers_ = HeaderFields{{"Accept", "application/json, text/plain, */*"}, {"nuvlo-api-version", "2"}};
    call.query_ = encodable(Query{"2 2", "1&1"});
    EXPECT_TRUE(runTask(repository.call<Health>(call)).ok);

    const QJsonArray requests = nuvlo::testing::recordedRequests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject sent = requests[0].toObject();
    EXPECT_EQ(sent["method"].toString(), "GET");
    EXPECT_EQ(sent["query"].toString(), "?z=0&b=2%202&a=1%261");
    const QJsonObject headers = sent["headers"].toObject();
    EXPECT_EQ(headers["accept"].toString(), "application/json, text/plain, */*");
    EXPECT_EQ(headers["nuvlo-api-version"].toString(), "2");
    EXPECT_FALSE(headers.contains("authorization"));
}

TEST_F(RequestLayer, NoAnswerIsATransportErrorAndNoHook) {
    TestRepository repository(nuvlo::testing::testSession(), "https://127.0.0.1:1");
    int hookRuns = 0;
    repository.hooks.unauthorizeHandler = [&] { ++hookRuns; };
    EXPECT_THROW(runTask(repository.call<Health>(health())), RequestTransportError);
    // The network layer resends an idempotent request a few times when a connection closes, so
    // the connection is dropped more than once.
    injectFault(R"({"path":"/health","mode":"drop","count":20})");
    TestRepository dropped;
    EXPECT_THROW(runTask(dropped.call<Health>(health())), RequestTransportError);
    EXPECT_EQ(hookRuns, 0);
}

TEST_F(RequestLayer, CertificatesFromAnotherCAAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString otherCA = dir.filePath("other-ca.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir.filePath("key.pem"),
                              "-out", otherCA, "-days", "1", "-subj", "/CN=Some Other CA"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    for (const QStringList& cas : {QStringList{otherCA}, QStringList{}}) {
        TestRepository repository(std::make_shared<URLSession>(tlsConfiguration(cas)));
        try {
            runTask(repository.call<Health>(health()));
            ADD_FAILURE() << "accepted a certificate of an untrusted CA";
        } catch (const RequestTransportError& error) {
            EXPECT_EQ(error.code(), QNetworkReply::SslHandshakeFailedError) << error.what();
        }
    }
    // The configured CA is trusted.
    TestRepository trusted(std::make_shared<URLSession>(tlsConfiguration(configuredExtraCAFiles())));
    EXPECT_TRUE(runTask(trusted.call<Health>(health())).ok);
}

TEST_F(RequestLayer, LogsWhatTheOptionsAsk) {
    auto sink = std::make_shared<nuvlo::testing::CapturingSink>();
    nuvlo::runtime::addLogSink(sink);
    TestRepository repository;

    struct Case {
        LogOptions options;
        bool fail;
        std::vector<spdlog::level::level_enum> levels;
    };
    const Case cases[] = {
        {{LogOption::request, LogOption::error}, false, {spdlog::level::info}},
        {{LogOption::request, LogOption::error}, true, {spdlog::level::info, spdlog::level::err}},
        {{}, true, {}},
        {{LogOption::response, LogOption::data}, false, {spdlog::level::info, spdlog::level::info}},
        {{LogOption::error, LogOption::error}, true, {spdlog::level::err}},
    };
    for (const auto& c : cases) {
        sink->clear();
        repository.logLevel = c.options;
        if (c.fail) {
            injectFault(R"({"path":"/health","status":500})");
            EXPECT_THROW(runTask(repository.call<Health>(health())), APIError);
        } else {
            runTask(repository.call<Health>(health()));
        }
        std::vector<spdlog::level::level_enum> levels;
        for (const auto& record : sink->records()) {
            if (record.logger != "TestRepository") continue;
            levels.push_back(record.level);
            EXPECT_EQ(record.function, "call(endpoint:httpCodes:)");
        }
        EXPECT_EQ(levels, c.levels) << c.options.size() << " options, fail " << c.fail;
    }

    // Text that does not decode as a JSON string: a warning whatever the options.
    sink->clear();
    repository.logLevel = {};
    runTask(repository.call<std::string>(health()));
    const auto records = sink->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, spdlog::level::warn);
    EXPECT_EQ(records[0].text.rfind("warning: ", 0), 0u) << records[0].text;
    nuvlo::runtime::removeLogSink(sink);
}

}  // namespace
