/*
 * Follows log records from named loggers to the attached sinks. Before a sink gets a record,
 * secrets in it are replaced and overlong text is cut; a sink hears every component, whichever
 * logger wrote. Loggers are shared by the whole process, so each capturing test attaches a sink
 * that writes to memory, logs, and compares the text, and the sink is detached when the capture
 * leaves scope.
 */
#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/Redaction.h"
#include "OrvaneEssentials/DomainError.h"

namespace {

using nuvlo::runtime::addLogSink;
using nuvlo::runtime::logger;
using nuvlo::runtime::removeLogSink;

// Captures everything the loggers write while it lives.
class LogCapture {
public:
    // The sink writes into stream_ by reference, so stream_ is declared first: it is built before
    // the sink and destroyed after it. The pattern has no time in it, so that tests can compare
    // whole lines.
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        sink_->set_pattern("[%n] %l: %v");
        addLogSink(sink_);
    }
    // The loggers outlive the capture, so the sink must be detached before the stream it writes to
    // is gone.
    ~LogCapture() { removeLogSink(sink_); }
    std::string text() const { return stream_.str(); }

private:
    std::ostringstream stream_;
    spdlog::sink_ptr sink_;
};

TEST(Logging, OneCallLogsAnyErrorWithTheFieldsOfTheProjectsErrors) {
    using orvane::essentials::DomainError;
    // An exception_ptr keeps the error's real type, so plain and project errors fit in one table.
    struct Row {
        const char* name;
        std::exception_ptr error;
        std::string_view context;
        std::string line;
    };
    const Row rows[] = {
        {"plain", std::make_exception_ptr(std::runtime_error("disk full")), "save", "save: disk full"},
        {"no context", std::make_exception_ptr(std::logic_error("bad state")), "", "bad state"},
        {"domain", std::make_exception_ptr(DomainError("NuvloAWS.S3Error", 403, "S3 error 403 AccessDenied")), "upload",
         "upload: S3 error 403 AccessDenied [NuvloAWS.S3Error 403]"},
        {"retryable", std::make_exception_ptr(DomainError("NuvloAWS.HTTPTransportError", 5, "timed out", true)), "put",
         "put: timed out [NuvloAWS.HTTPTransportError 5, retryable]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new capture for each row, so the text holds that row's line and nothing from earlier
        // ones.
        LogCapture capture;
        try {
            // Rethrown and caught as std::exception, the way callers would meet it; the domain and
            // code in the line therefore have to come from the error's dynamic type.
            std::rethrow_exception(row.error);
        } catch (const std::exception& error) {
            nuvlo::runtime::logError(*logger("NuvloStore"), error, row.context);
        }
        EXPECT_EQ(capture.text(), "[NuvloStore] error: " + row.line + "\n");
    }
}

TEST(Logging, OneLoggerPerComponentNamedAfterIt) {
    const auto store = logger("NuvloStore");
    EXPECT_EQ(store, logger("NuvloStore"));
    EXPECT_NE(store, logger("NuvloWebSocket"));
    EXPECT_EQ(store->name(), "NuvloStore");
}

TEST(Logging, CaptureSeesEveryLevelInUseFromEveryComponent) {
    LogCapture capture;
    // Debug is the lowest level used here; it arrives only if neither the logger nor the sink
    // filters it out.
    logger("KeychainHelper")->debug("looked up {}", "item");
    logger("NuvloStore")->info("loaded {} workspaces", 3);
    logger("NuvloAIAgentSocket")->error("connection lost");
    const std::string text = capture.text();
    EXPECT_NE(text.find("[KeychainHelper] debug: looked up item"), std::string::npos) << text;
    EXPECT_NE(text.find("[NuvloStore] info: loaded 3 workspaces"), std::string::npos) << text;
    EXPECT_NE(text.find("[NuvloAIAgentSocket] error: connection lost"), std::string::npos) << text;
}

TEST(Logging, NoSecretReachesAnySink) {
    LogCapture capture;
    const auto log = logger("NuvloWebRepository");
    // Secrets come in several shapes: a bearer header, a password and a token in an address, and
    // JSON fields. The JSON is passed as an argument, so redaction must work on the formatted
    // text, not on the format string.
    log->debug("headers: Authorization: Bearer tok-123456");
    log->info("GET https://alice:hunter2@h/api?access_token=tok-abcdef&limit=1");
    log->error("response {}", R"({"refreshToken":"tok-refresh","password":"hunter3"})");
    const std::string text = capture.text();
    for (const char* secret : {"tok-123456", "hunter2", "tok-abcdef", "tok-refresh", "hunter3"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
    // Harmless parts of the line stay, so dropping whole lines would not pass.
    EXPECT_NE(text.find("limit=1"), std::string::npos);
}

TEST(Logging, LongLinesAreCutBeforeTheyReachASinkAndSecretsCutShortStayHidden) {
    LogCapture capture;
    // At three times the limit, the cut falls inside the secret and its closing quote is lost. A
    // redaction that needs the closing quote would miss it if the cut came first.
    const std::string secret(3 * nuvlo::runtime::kLogTextLimit, 's');
    logger("NuvloWebRepository")->info(R"(body {{"id":1,"password":"{}"}})", secret);
    const std::string text = capture.text();
    // The extra 200 leaves room for the logger name, the level and the note about the cut.
    EXPECT_LT(text.size(), nuvlo::runtime::kLogTextLimit + 200);
    EXPECT_NE(text.find(R"("password":"<redacted>)"), std::string::npos) << text.substr(0, 200);
    EXPECT_NE(text.find(" bytes cut]"), std::string::npos);
    EXPECT_EQ(text.find("ssss"), std::string::npos);
}

TEST(Logging, RemovedSinkHearsNothingMore) {
    std::ostringstream removed;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(removed);
    addLogSink(sink);
    logger("UserDefaults")->info("before removal");
    removeLogSink(sink);
    // Attached after the removal, so it proves that the later records were written.
    LogCapture remaining;
    logger("UserDefaults")->info("after removal");
    // A logger first made now must not pick up the removed sink either.
    logger("MadeAfterRemoval")->info("after removal, new logger");
    EXPECT_NE(removed.str().find("before removal"), std::string::npos) << removed.str();
    EXPECT_EQ(removed.str().find("after removal"), std::string::npos) << removed.str();
    // The records were written all the same, to the sink that stayed.
    EXPECT_NE(remaining.text().find("[UserDefaults] info: after removal"), std::string::npos) << remaining.text();
    EXPECT_NE(remaining.text().find("[MadeAfterRemoval] info: after removal, new logger"), std::string::npos)
        << remaining.text();
}

TEST(Logging, LoggersMayBeCreatedFromManyThreads) {
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // Eight threads share two names, so several of them may ask for the same new logger at
        // once.
        threads.emplace_back([i] { logger("Worker" + std::to_string(i % 2))->info("thread {}", i); });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(logger("Worker0"), logger("Worker0"));
    const std::string text = capture.text();
    // One newline per record: none was lost or written twice. The text is read after the joins,
    // when no thread is writing any more.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

}  // namespace
