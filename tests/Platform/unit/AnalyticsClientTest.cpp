/*
 * Drives an AnalyticsClient with a clock moved by hand and a transport that only stores requests,
 * so a test decides when time passes and how each request is answered. The transport and the error
 * handler write into the fixture's request queue and error list, which outlive the clients that
 * the tests hold as locals. makeClient starts a client and answers its settings request first, so
 * the requests seen after it are batches. A typical test then tracks events, moves the clock,
 * answers the oldest request and compares the event names with the client's counters. The last
 * test checks a configuration alone, without a client.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NuvloRuntime/ManualClock.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Platform/Analytics/AnalyticsTransport.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::platform::AnalyticsClient;
using nuvlo::platform::AnalyticsConfiguration;
using nuvlo::platform::AnalyticsError;
using nuvlo::platform::AnalyticsRequest;
using nuvlo::platform::AnalyticsResponse;

// 32 letters and digits. The configuration test makes its bad keys from this one, by dropping the
// last character or by putting a '-' at index 3.
const std::string kWriteKey = "abcdefghijklmnopqrstuvwxyz012345";

// Holds every request until the test answers it.
class HeldTransport final : public nuvlo::platform::AnalyticsTransport {
public:
    // A request with the callback that completes it. The client sees the request as under way
    // until done is called.
    struct Pending {
        AnalyticsRequest request;
        std::function<void(AnalyticsResponse)> done;
    };
    // Not owned. The client takes ownership of the transport, so the queue lives in the fixture,
    // where the test can still reach it.
    std::deque<Pending>* pending;
    explicit HeldTransport(std::deque<Pending>* queue) : pending(queue) {}
    void send(AnalyticsRequest request, std::function<void(AnalyticsResponse)> done) override {
        pending->push_back({std::move(request), std::move(done)});
    }
};

struct AnalyticsClientFixture : ::testing::Test {
    nuvlo::runtime::ManualClock clock;
    std::deque<HeldTransport::Pending> requests;
    std::vector<AnalyticsError> errors;

    // Limits small enough for a handful of events to reach each of them. Tests count on these
    // exact numbers, so a change here shifts the expected batches, counts and waits below.
    AnalyticsConfiguration configuration() const {
        AnalyticsConfiguration result;
        result.writeKey = kWriteKey;
        result.settingsHost = "settings.example.com";
        result.uploadHost = "events.example.com:8443";
        result.flushAt = 3;
        result.flushInterval = 30s;
        // Smaller than flushAt on purpose: when three events trigger a batch, two leave and one
        // stays behind, which shows both limits at work.
        result.maxBatchSize = 2;
        result.maxQueueSize = 5;
        result.initialRetryDelay = 1s;
        // Three doublings of the first delay reach the cap: 1, 2, 4, 8 seconds, then 8 again.
        result.maxRetryDelay = 8s;
        return result;
    }

    // The error handler is set before start(), so an error caused by the settings answer is
    // recorded too. The empty JSON object changes no setting, which leaves the configured upload
    // host in use.
    std::unique_ptr<AnalyticsClient> makeClient(AnalyticsConfiguration settings) {
        auto client = std::make_unique<AnalyticsClient>(std::move(settings), clock,
                                                        std::make_unique<HeldTransport>(&requests), "anon-1");
        client->setErrorHandler([this](const AnalyticsError& error) { errors.push_back(error); });
        client->start();
        answer(200, R"({})");  // the remote settings
        return client;
    }
    std::unique_ptr<AnalyticsClient> makeClient() { return makeClient(configuration()); }

    // Answers the oldest request.
    AnalyticsRequest answer(int status, std::string body = R"({"success":true})") {
        // EXPECT only records the failure and carries on, so the return below is what keeps
        // front() from being called on an empty deque. ASSERT cannot be used here because the
        // function returns a value.
        EXPECT_FALSE(requests.empty());
        if (requests.empty()) return {};
        // Taken out of the queue before done runs: the callback may send the next request at once,
        // and the queue should then hold only what is still unanswered.
        auto pending = std::move(requests.front());
        requests.pop_front();
        pending.done(AnalyticsResponse{status, QByteArray::fromStdString(body), {}});
        return pending.request;
    }

    // Gives the event names in batch order. A message without an "event" field makes at() throw,
    // so this is for batches made of track messages.
    static std::vector<std::string> eventsOf(const AnalyticsRequest& request) {
        std::vector<std::string> names;
        const auto body = boost::json::parse(request.body.toStdString()).as_object();
        for (const auto& message : body.at("batch").as_array()) {
            names.emplace_back(message.as_object().at("event").as_string());
        }
        return names;
    }

    // The order of the names is the order in which the events enter the queue. Reaching flushAt
    // part way through the list can already send a batch.
    static void trackAll(AnalyticsClient& client, std::initializer_list<const char*> names) {
        for (const char* name : names) client.track(name, {{"username", "unknown"}});
    }
};

// Builds the client without makeClient, which would answer the settings request before the test
// could look at it.
TEST_F(AnalyticsClientFixture, ReadsRemoteSettingsWithTheWriteKey) {
    AnalyticsClient client(configuration(), clock, std::make_unique<HeldTransport>(&requests), "anon-1");
    client.start();
    ASSERT_EQ(requests.size(), 1u);
    // Refers into the queue, so it is valid only until answer() below removes the entry.
    const auto& request = requests.front().request;
    EXPECT_EQ(request.method, AnalyticsRequest::Method::get);
    EXPECT_EQ(request.url.toString().toStdString(), "https://settings.example.com/vendor_lib/v1/settings");
    // Basic authorization with the write key as the user name and an empty password, hence the
    // colon before the Base64 encoding.
    EXPECT_EQ(request.authorization,
              "Basic " + QByteArray::fromStdString(kWriteKey + ":").toBase64().toStdString());
    // The host in the answer takes the place of the configured events.example.com:8443.
    answer(200, R"({"uploadHost":"collector.example.com"})");
    EXPECT_EQ(client.uploadHost(), "collector.example.com");
}

// Covers both triggers. The third event reaches flushAt and sends A and B at once; C is left alone
// below the threshold and has to wait for the interval.
TEST_F(AnalyticsClientFixture, BatchesLeaveWhenEnoughGatherOrTheIntervalPasses) {
    auto client = makeClient();
    trackAll(*client, {"A", "B"});
    EXPECT_TRUE(requests.empty());
    trackAll(*client, {"C"});
    ASSERT_EQ(requests.size(), 1u);
    const auto first = answer(200);
    EXPECT_EQ(first.url.toString().toStdString(), "https://events.example.com:8443/v1/batch");
    EXPECT_EQ(eventsOf(first), (std::vector<std::string>{"A", "B"}));  // at most maxBatchSize
    // One waiting event is below flushAt, so the successful answer does not send a second batch.
    EXPECT_EQ(client->queuedCount(), 1u);

    // The clock has not moved since the client started, so the 30 s interval ends exactly with the
    // single second added below.
    clock.advance(29s);
    EXPECT_TRUE(requests.empty());
    clock.advance(1s);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(eventsOf(answer(200)), std::vector<std::string>{"C"});
    EXPECT_EQ(client->queuedCount(), 0u);
    EXPECT_TRUE(errors.empty());
}

// Four calls leave three messages in the queue, of which the first two fit into the batch that is
// examined; LOG_OUT stays behind.
TEST_F(AnalyticsClientFixture, MessagesCarryTheEnvelopeAndTheProperties) {
    auto client = makeClient();
    client->identify("opaque-7");
    client->track("START_CAPTURE", {{"username", "opaque-7"}, {"source", {{"mouseClick", boost::json::object()}}}});
    client->reset();
    client->track("LOG_OUT", {{"username", "unknown"}});
    client->flush();
    const auto request = answer(200);
    const auto body = boost::json::parse(request.body.toStdString()).as_object();
    EXPECT_TRUE(body.at("sentAt").is_string());
    const auto& batch = body.at("batch").as_array();
    ASSERT_EQ(batch.size(), 2u);
    const auto& identify = batch[0].as_object();
    EXPECT_EQ(identify.at("type"), "identify");
    // reset() ran before this batch was answered and before the third message was queued, yet the
    // id is still there: a message keeps the user it was created with.
    EXPECT_EQ(identify.at("userId"), "opaque-7");
    EXPECT_EQ(identify.at("anonymousId"), "anon-1");
    // The clock is never advanced in this test, so this is the date at which a default ManualClock
    // starts, written in UTC with milliseconds.
    EXPECT_EQ(identify.at("timestamp"), "2023-11-14T22:13:20.000Z");
    const auto& track = batch[1].as_object();
    EXPECT_EQ(track.at("type"), "track");
    EXPECT_EQ(track.at("event"), "START_CAPTURE");
    // Comparing the serialized text also fixes the order of the properties and shows that the
    // empty nested object survives.
    EXPECT_EQ(boost::json::serialize(track.at("properties")), R"({"username":"opaque-7","source":{"mouseClick":{}}})");
    EXPECT_NE(identify.at("messageId"), track.at("messageId"));
}

// Fails the same batch five times, then lets it through. Each round proves that the retry comes
// neither early nor late and still carries A and B, ahead of the waiting C.
TEST_F(AnalyticsClientFixture, FailedBatchesAreRetriedWithADoublingBackOffInTheirOrder) {
    auto client = makeClient();
    trackAll(*client, {"A", "B", "C"});
    // waitBeforeRetry is the delay expected after the answer with this status, not before it.
    struct Step {
        int status;
        std::chrono::seconds waitBeforeRetry;
    };
    // Lost connection, server fault, throttled, time-out: all retried; the delay doubles up to
    // the cap of 8 s.
    const std::vector<Step> steps{{0, 1s}, {503, 2s}, {429, 4s}, {408, 8s}, {500, 8s}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.status);
        // C is queued all the while, but only one batch is out at a time.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(eventsOf(answer(step.status)), (std::vector<std::string>{"A", "B"}));
        EXPECT_TRUE(client->retryPending());
        client->flush();  // waits for the back-off, whatever asks
        // Stops one millisecond short of the delay, where nothing may have been sent yet. The last
        // millisecond sends the retry that the next round answers.
        clock.advance(step.waitBeforeRetry - 1ms);
        EXPECT_TRUE(requests.empty());
        clock.advance(1ms);
    }
    EXPECT_EQ(eventsOf(answer(200)), (std::vector<std::string>{"A", "B"}));
    ASSERT_TRUE(requests.empty());
    // C is still waiting: alone it is below flushAt, and its batch was never due.
    EXPECT_EQ(client->queuedCount(), 1u);
    EXPECT_EQ(errors.size(), steps.size());
    for (const auto& error : errors) EXPECT_TRUE(error.retryable());

    // A success starts the back-off afresh.
    trackAll(*client, {"D", "E"});
    // C, D and E make three queued events, which reaches flushAt and sends C and D.
    ASSERT_EQ(requests.size(), 1u);
    answer(502);
    // One second is enough again. Had the earlier failures still counted, the wait would be 8 s
    // and the next answer() would find no request.
    clock.advance(1s);
    EXPECT_EQ(eventsOf(answer(200)), (std::vector<std::string>{"C", "D"}));
}

// A 400 is final, unlike the statuses of the test above: A and B count as dropped, and no back-off
// holds up the events behind them.
TEST_F(AnalyticsClientFixture, ABatchTheServiceRefusesIsDroppedNotRetried) {
    auto client = makeClient();
    trackAll(*client, {"A", "B", "C"});
    answer(400, R"({"message":"bad"})");
    EXPECT_FALSE(client->retryPending());
    EXPECT_EQ(client->droppedCount(), 2u);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().kind(), AnalyticsError::Kind::rejected);
    // C alone waits for the flush interval. Its batch holds nothing else, so A and B did not
    // return to the queue.
    clock.advance(30s);
    EXPECT_EQ(eventsOf(answer(200)), std::vector<std::string>{"C"});
}

// Seven events go into a queue of five, so 1 and 2 are lost and 3 to 7 remain.
TEST_F(AnalyticsClientFixture, AFullQueueDropsTheOldestEvents) {
    auto settings = configuration();
    settings.flushAt = 100;  // nothing leaves on its own
    auto client = makeClient(settings);
    trackAll(*client, {"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(client->queuedCount(), 5u);
    EXPECT_EQ(client->droppedCount(), 2u);
    ASSERT_EQ(errors.size(), 1u);  // reported once, not per event
    EXPECT_EQ(errors[0].kind(), AnalyticsError::Kind::queueFull);
    client->flush();
    // Answering 503 makes the batch wait for a retry, so 3 and 4 still count against the bound.
    EXPECT_EQ(eventsOf(answer(503)), (std::vector<std::string>{"3", "4"}));
    // While the batch was out, more came; back in the queue the bound still holds.
    trackAll(*client, {"8"});
    clock.advance(1s);
    // With 3 and 4 ahead of 5, 6 and 7 the queue is full, so 8 pushes out the oldest, 3. The retry
    // is therefore not the same batch as before but starts at 4.
    EXPECT_EQ(eventsOf(answer(200)), (std::vector<std::string>{"4", "5"}));
    // Events 1, 2 and 3.
    EXPECT_EQ(client->droppedCount(), 3u);
}

// Switching off has to clear C, which waits in the queue, and also forget A and B, whose request
// is still unanswered.
TEST_F(AnalyticsClientFixture, SwitchedOffItQueuesNothingAndForgetsWhatWaited) {
    auto client = makeClient();
    trackAll(*client, {"A", "B", "C"});  // A and B are out
    client->setEnabled(false);
    EXPECT_EQ(client->queuedCount(), 0u);
    trackAll(*client, {"D"});
    client->identify("someone");
    EXPECT_EQ(client->queuedCount(), 0u);
    answer(503);  // the late answer of the batch that was out changes nothing
    EXPECT_FALSE(client->retryPending());
    // Far longer than the flush interval and the longest retry delay, so a timer left running
    // would show up as a request.
    clock.advance(10min);
    EXPECT_TRUE(requests.empty());

    client->setEnabled(true);
    trackAll(*client, {"E"});
    // E is alone and below flushAt, so it leaves with the interval. Finding only E also proves
    // that A to D did not come back.
    clock.advance(30s);
    EXPECT_EQ(eventsOf(answer(200)), std::vector<std::string>{"E"});
}

TEST_F(AnalyticsClientFixture, RemoteSettingsCanSwitchItOffOrAreIgnoredWhenUnreadable) {
    // uploadHost is the host expected after the answer, and reported tells whether the error
    // handler should have been called.
    struct Case {
        const char* name;
        int status;
        const char* body;
        bool enabled;
        const char* uploadHost;
        bool reported;
    };
    // An answer that cannot be used leaves the client on with its configured host and reports an
    // error. Being switched off is a valid answer, so it reports none.
    const std::vector<Case> cases{
        {"switched off", 200, R"({"enabled":false})", false, "events.example.com:8443", false},
        {"another host", 200, R"({"uploadHost":"other.example.com:9000"})", true, "other.example.com:9000", false},
        {"a host with a path", 200, R"({"uploadHost":"evil.example.com/x?"})", true, "events.example.com:8443", true},
        {"not JSON", 200, "<html>", true, "events.example.com:8443", true},
        {"server fault", 500, "", true, "events.example.com:8443", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        errors.clear();
        // The cases share the fixture's queue, and an enabled client leaves its batch there
        // unanswered. Without this, answer() would take that old request, whose client is gone,
        // instead of the new settings request.
        requests.clear();
        AnalyticsClient client(configuration(), clock, std::make_unique<HeldTransport>(&requests), "anon");
        client.setErrorHandler([this](const AnalyticsError& error) { errors.push_back(error); });
        client.start();
        answer(test.status, test.body);
        EXPECT_EQ(client.isEnabled(), test.enabled);
        EXPECT_EQ(client.uploadHost(), test.uploadHost);
        EXPECT_EQ(!errors.empty(), test.reported);
        // Three events reach flushAt, so a client that is on sends one batch at once, without any
        // movement of the clock.
        trackAll(client, {"A", "B", "C"});
        EXPECT_EQ(requests.size(), test.enabled ? 1u : 0u);
    }
}

// Starts from a configuration that problem() accepts, then spoils one field per case, so each
// refusal has a single cause.
TEST(AnalyticsConfiguration, AcceptsOnlyAKeyAndHostsOfTheRightShape) {
    AnalyticsConfiguration good;
    good.writeKey = kWriteKey;
    // The good configuration has one host with a port and one without, so both forms are shown to
    // be accepted.
    good.settingsHost = "127.0.0.1:18444";
    good.uploadHost = "api.example.com";
    EXPECT_FALSE(good.problem().has_value());
    struct Case {
        const char* name;
        std::function<void(AnalyticsConfiguration&)> change;
    };
    const std::vector<Case> cases{
        {"no key", [](auto& c) { c.writeKey.clear(); }},
        {"short key", [](auto& c) { c.writeKey.pop_back(); }},
        {"key with a symbol", [](auto& c) { c.writeKey[3] = '-'; }},
        {"host with a scheme", [](auto& c) { c.uploadHost = "https://api.example.com"; }},
        {"host with a path", [](auto& c) { c.uploadHost = "api.example.com/v2"; }},
        {"host with a user", [](auto& c) { c.settingsHost = "me@api.example.com"; }},
        {"port out of range", [](auto& c) { c.settingsHost = "api.example.com:70000"; }},
        {"empty host", [](auto& c) { c.settingsHost = ""; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh copy for each case; changes would otherwise pile up and an early one would hide
        // whether a later one is noticed.
        auto changed = good;
        test.change(changed);
        EXPECT_TRUE(changed.problem().has_value());
    }
}

}  // namespace
