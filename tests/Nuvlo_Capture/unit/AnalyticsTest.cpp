/*
 * Checks the analytics layer from the event table down to the requests its client would send. The
 * tests put a transport that only stores requests under a real client, trigger events through
 * Analytics, ShellAnalytics or makeApplicationAnalytics, then flush and parse the stored bodies.
 * An event therefore counts as sent only once a flush has moved it from the client's queue into
 * the shared vector. Further tests cover the JSON coding of payloads, the choice of write key for
 * a build, and what is kept on disk between starts: identity, last version and the user's switch.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Nuvlo_Capture/Analytics/Analytics.h"
#include "Nuvlo_Capture/Analytics/AnalyticsDeployment.h"
#include "Nuvlo_Capture/Analytics/AnalyticsEvent.h"
#include "Nuvlo_Capture/Analytics/AnalyticsSetting.h"
#include "Nuvlo_Capture/Analytics/ApplicationAnalytics.h"
#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloRuntime/ManualClock.h"
#include "Platform/Analytics/AnalyticsClient.h"
#include "Nuvlo_Capture/Program/ShellAnalytics.h"
#include "Platform/Analytics/AnalyticsTransport.h"
#include "Platform/Runtime/UserDefaults.h"

namespace {

using namespace nuvlo::capture;
using nuvlo::core::coding::DecodingError;
using nuvlo::core::coding::DecodingErrorKind;
using nuvlo::core::coding::decodeJSON;
using nuvlo::core::coding::encodeJSON;
using nuvlo::platform::AnalyticsRequest;
using nuvlo::platform::AnalyticsResponse;

// The two keys differ so that the deployment test can tell which one was chosen. chooseAnalytics
// accepts both as well formed, while it refuses a key such as "short".
const char* kWriteKey = "abcdefghijklmnopqrstuvwxyz012345";
const char* kTestWriteKey = "ZYXWVUTSRQPONMLKJIHGFEDCBA987654";

// Gives a std::string that can be compared with or joined to other strings. as_string throws when
// the value is not a string, so a wrong type fails the test instead of reading as empty text.
std::string text(const boost::json::value& value) { return std::string(value.as_string()); }

// Keeps every request; answers none (the tests read what would have gone out).
class KeptTransport final : public nuvlo::platform::AnalyticsTransport {
public:
    // Not owned. The vector has to outlive the client that holds this transport, so the fixtures
    // keep it as a member.
    std::vector<AnalyticsRequest>* sent;
    explicit KeptTransport(std::vector<AnalyticsRequest>* requests) : sent(requests) {}
    // The response callback is dropped without being called, so no test here can depend on what a
    // client does after an answer.
    void send(AnalyticsRequest request, std::function<void(AnalyticsResponse)>) override { sent->push_back(request); }
};

// Holds the table to literal names, because a renamed event would reach the receiving side as a
// different one. Each row is checked in both directions, event to name and name to event, along
// with the kind of payload it accepts.
TEST(AnalyticsEvents, EveryEventHasItsLiteralNameAndPayload) {
    struct Row {
        AnalyticsEvent event;
        const char* name;
        AnalyticsPayloadKind payload;
    };
    using enum AnalyticsEvent;
    using Kind = AnalyticsPayloadKind;
    // Four of the thirteen events need a payload of their own; the others take the minimum one,
    // which carries just the username. A new event needs a row here as well.
    const std::vector<Row> expected{
        {didTapCapture, "START_CAPTURE", Kind::captureSource},
        {didCancelCaptureResult, "CANCEL_CAPTURE_RESULT", Kind::minimum},
        {didCopyCaptureResult, "COPY_CAPTURE_RESULT", Kind::minimum},
        {didSendCaptureResult, "SEND_CAPTURE_RESULT", Kind::minimum},
        {didOpenAIReplies, "OPEN_AI_REPLIES", Kind::minimum},
        {didOpenSettings, "OPEN_SETTINGS", Kind::minimum},
        {didChangeWorkspace, "CHANGE_WORKSPACE", Kind::changeWorkspace},
        {didChangeCaptureHotkey, "CHANGE_CAPTURE_HOTKEY", Kind::changeHotKey},
        {didToggleAutoLaunch, "TOGGLE_AUTO_LAUNCH", Kind::changeAutoLaunch},
        {didCheckUpdate, "CHECK_UPDATE", Kind::minimum},
        {didLogin, "LOG_IN", Kind::minimum},
        {didLogout, "LOG_OUT", Kind::minimum},
        {didViewImageDetail, "VIEW_IMAGE_DETAIL", Kind::minimum},
    };
    // Without this size check, an event added to kAnalyticsEvents but not to the list above would
    // go unnoticed, since the loop walks just the expected rows.
    ASSERT_EQ(kAnalyticsEvents.size(), expected.size());
    for (const auto& row : expected) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(analyticsEventName(row.event), row.name);
        EXPECT_EQ(analyticsEventRow(row.event).payload, row.payload);
        EXPECT_EQ(analyticsEventNamed(row.name), row.event);
    }
    // The lookup is case-sensitive: the lower-case form of a known name finds nothing.
    EXPECT_FALSE(analyticsEventNamed("start_capture").has_value());
}

// Compares whole strings, so a change in key order fails even if the JSON means the same. Decoding
// is looser: the last check puts source before username and still succeeds. A capture source is
// coded as an object whose single key names the case and whose value is an empty object.
TEST(AnalyticsEvents, PayloadsAreCodedWithTheirKeysInOrder) {
    EXPECT_EQ(encodeJSON(MinimumAnalyticsPayload{"unknown"}), R"({"username":"unknown"})");
    EXPECT_EQ(encodeJSON(CaptureSourceAnalyticsPayload{"u", CaptureSource::mouseClick}),
              R"({"username":"u","source":{"mouseClick":{}}})");
    EXPECT_EQ(encodeJSON(CaptureSourceAnalyticsPayload{"u", CaptureSource::shortcut}),
              R"({"username":"u","source":{"shortcut":{}}})");
    EXPECT_EQ(encodeJSON(ChangeWorkspaceAnalyticsPayload{"u", "g-1"}), R"({"username":"u","workspaceID":"g-1"})");
    EXPECT_EQ(encodeJSON(ChangeHotKeyAnalyticsPayload{"u", "⌃⇧A"}), R"({"username":"u","newHotKey":"⌃⇧A"})");
    EXPECT_EQ(encodeJSON(ChangeAutoLaunchAnalyticsPayload{"u", true}), R"({"username":"u","isAutoLaunch":true})");
    EXPECT_EQ(decodeJSON<CaptureSourceAnalyticsPayload>(R"({"source":{"shortcut":{}},"username":"x"})"),
              (CaptureSourceAnalyticsPayload{"x", CaptureSource::shortcut}));
}

TEST(AnalyticsEvents, ACaptureSourceNeedsExactlyOneCaseKey) {
    // Just the known case keys are counted. "other" is ignored, which leaves one key, mouseClick,
    // and the decoding succeeds.
    EXPECT_EQ(decodeJSON<CaptureSource>(R"({"mouseClick":{},"other":1})"), CaptureSource::mouseClick);
    // The known keys number two, zero and zero in these texts; "click" is not a case name. Each
    // count other than one gives the same error kind and message.
    for (const char* text : {R"({"mouseClick":{},"shortcut":{}})", R"({})", R"({"click":{}})"}) {
        SCOPED_TRACE(text);
        try {
            decodeJSON<CaptureSource>(text);
            // Reached only if decoding did not throw; without it, text that was wrongly accepted
            // would pass silently.
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.kind(), DecodingErrorKind::typeMismatch);
            EXPECT_EQ(error.debugDescription(), "Invalid number of keys found, expected one.");
        }
    }
    // The bare case name is refused, and so is a case key whose value is not an object. These
    // checks ask just for a DecodingError, not for the message tested above.
    EXPECT_THROW(decodeJSON<CaptureSource>(R"("mouseClick")"), DecodingError);
    EXPECT_THROW(decodeJSON<CaptureSource>(R"({"shortcut":true})"), DecodingError);
}

// Builds an Analytics over a real client whose requests land in sent. Members are destroyed in
// reverse order, so analytics, and the client it owns, goes before the vector and the clock it
// points to. Keep analytics declared after both.
struct AnalyticsFixture : ::testing::Test {
    nuvlo::runtime::ManualClock clock;
    std::vector<AnalyticsRequest> sent;
    std::unique_ptr<Analytics> analytics;
    // The ID, name and email here are the texts that the opaque ID test searches for in the
    // outgoing bodies, so a change here has to be repeated there.
    nuvlo::core::UserInfo::UserData user{"user-42", "Ada Lovelace", "ada@example.com", "https://example.com/a.png"};

    void SetUp() override {
        nuvlo::platform::AnalyticsConfiguration configuration;
        configuration.writeKey = kWriteKey;
        configuration.settingsHost = "settings.example.com";
        configuration.uploadHost = "events.example.com";
        // Far above the few events a test queues, so that a batch is not sent before messages()
        // asks for it. messages() clears sent first, and a batch that had gone out earlier would
        // be lost to the test.
        configuration.flushAt = 1000;
        auto client = std::make_unique<nuvlo::platform::AnalyticsClient>(configuration, clock,
                                                                         std::make_unique<KeptTransport>(&sent), "anon");
        // The second argument is the installation key. Tests pass the same text to opaqueUserID to
        // work out the ID they expect, so the two must stay equal.
        analytics = std::make_unique<Analytics>(std::move(client), "installation-key-0123456789abcdef");
    }

    // Every message the client would send, as JSON objects.
    std::vector<boost::json::object> messages() {
        // Clearing first limits the result to this flush. Afterwards sent still holds the raw
        // requests, which a test may go on to inspect.
        sent.clear();
        analytics->client()->flush();
        std::vector<boost::json::object> result;
        for (const auto& request : sent) {
            const auto body = boost::json::parse(request.body.toStdString());
            // One request may carry several messages in its batch array; they are joined in
            // sending order, so tests can address them by index.
            for (const auto& message : body.at("batch").as_array()) result.push_back(message.as_object());
        }
        return result;
    }
};

// With nobody identified, the payload says "unknown" while the message has no userId key at all,
// rather than one with an empty or "unknown" value.
TEST_F(AnalyticsFixture, BeforeSignInEventsCarryUnknown) {
    analytics->track(AnalyticsEvent::didTapCapture, CaptureSourceAnalyticsPayload{analytics->usernameOrUnknown(),
                                                                                   CaptureSource::mouseClick});
    const auto sentMessages = messages();
    ASSERT_EQ(sentMessages.size(), 1u);
    EXPECT_EQ(sentMessages[0].at("event"), "START_CAPTURE");
    EXPECT_EQ(boost::json::serialize(sentMessages[0].at("properties")),
              R"({"username":"unknown","source":{"mouseClick":{}}})");
    EXPECT_FALSE(sentMessages[0].contains("userId"));
}

TEST_F(AnalyticsFixture, TheSignedInUserIsOnlyEverAnOpaqueID) {
    analytics->identify(user);
    // The ID depends on both the installation key and the user's own ID. The checks below change
    // one input at a time and expect a different result, and they fix the form at 32 lower-case
    // hexadecimal digits.
    const auto opaque = Analytics::opaqueUserID("installation-key-0123456789abcdef", "user-42");
    EXPECT_EQ(analytics->username(), opaque);
    EXPECT_EQ(opaque.size(), 32u);
    EXPECT_EQ(opaque.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Another installation sees another ID for the same person; another person another ID.
    EXPECT_NE(Analytics::opaqueUserID("another-installation-key-0123456", "user-42"), opaque);
    EXPECT_NE(Analytics::opaqueUserID("installation-key-0123456789abcdef", "user-43"), opaque);

    // Called without a payload, track fills in the minimum one with the current username, as the
    // check on the second message shows.
    analytics->track(AnalyticsEvent::didOpenSettings);
    analytics->track(AnalyticsEvent::didChangeWorkspace, ChangeWorkspaceAnalyticsPayload{*analytics->username(), "w-1"});
    const auto sentMessages = messages();
    // identify queues a message of its own, so two tracked events make three messages and the
    // events start at index 1.
    ASSERT_EQ(sentMessages.size(), 3u);
    EXPECT_EQ(sentMessages[0].at("type"), "identify");
    EXPECT_EQ(text(sentMessages[0].at("userId")), opaque);
    // The name, email and picture given to identify must not travel as traits.
    EXPECT_TRUE(sentMessages[0].at("traits").as_object().empty());
    EXPECT_EQ(boost::json::serialize(sentMessages[1].at("properties")), R"({"username":")" + opaque + R"("})");
    // Searches the raw bodies rather than chosen fields, so personal text is found wherever it
    // might appear. The lone "@" would catch any email address, not just this one.
    for (const auto& request : sent) {
        const auto body = request.body.toStdString();
        for (const char* personal : {"Ada", "Lovelace", "ada@example.com", "@", "user-42"}) {
            EXPECT_EQ(body.find(personal), std::string::npos) << personal << " was sent";
        }
    }
}

TEST_F(AnalyticsFixture, SigningOutSendsLogOutWithTheOldIDThenUnknown) {
    analytics->identify(user);
    // Copied before forgetUser, after which username() is empty and could no longer be
    // dereferenced.
    const auto opaque = *analytics->username();
    // Queues LOG_OUT itself, and does so before dropping the ID: that message still carries the
    // old ID in both username and userId, while the next event has neither. Reversing the two
    // steps would log out "unknown".
    analytics->forgetUser();
    analytics->record(analytics_event::cancelCaptureResult, analytics->minimumPayload());
    const auto sentMessages = messages();
    ASSERT_EQ(sentMessages.size(), 3u);
    EXPECT_EQ(sentMessages[1].at("event"), "LOG_OUT");
    EXPECT_EQ(text(sentMessages[1].at("properties").at("username")), opaque);
    EXPECT_EQ(text(sentMessages[1].at("userId")), opaque);
    EXPECT_EQ(sentMessages[2].at("event"), "CANCEL_CAPTURE_RESULT");
    EXPECT_EQ(sentMessages[2].at("properties").at("username"), "unknown");
    EXPECT_FALSE(sentMessages[2].contains("userId"));
}

// Each call breaks one rule: didTapCapture needs a capture source, didLogin takes just the minimum
// payload, and the last name is not in the table. All three are dropped whole; none is sent with a
// trimmed or converted payload.
TEST_F(AnalyticsFixture, AnEventWithTheWrongPayloadOrAnUnknownNameIsNotSent) {
    analytics->track(AnalyticsEvent::didTapCapture, MinimumAnalyticsPayload{"unknown"});
    analytics->track(AnalyticsEvent::didLogin, ChangeAutoLaunchAnalyticsPayload{"unknown", true});
    analytics->record("NOT_AN_EVENT", {"unknown"});
    EXPECT_TRUE(messages().empty());
}

TEST_F(AnalyticsFixture, TheShellsSettingsEventsReachTheClientWithTheirPayloads) {
    ShellAnalytics shell(*analytics);
    // The shell passes the email before the name, whereas UserData takes the name first. All are
    // strings, so swapping them would still compile.
    shell.identify("user-42", "ada@example.com", "Ada Lovelace");
    const auto opaque = *analytics->username();
    // What the settings windows send: the person's name as the shell knows it, which never leaves.
    shell.track("CHANGE_WORKSPACE", {{"username", "Ada Lovelace"}, {"workspaceID", "w-7"}});
    // The username given by the shell is replaced with the opaque ID; the other values pass
    // through unchanged.
    shell.track("CHANGE_CAPTURE_HOTKEY", {{"username", "Ada Lovelace"}, {"newHotKey", "Ctrl+Shift+2"}});
    shell.track("TOGGLE_AUTO_LAUNCH", {{"username", "Ada Lovelace"}, {"isAutoLaunch", true}});
    // The shell gives the source as a plain word, which has to come out in the coded form
    // {"shortcut":{}}.
    shell.track("START_CAPTURE", {{"username", "Ada Lovelace"}, {"source", "shortcut"}});
    shell.track("OPEN_SETTINGS", {{"username", "Ada Lovelace"}});
    // A payload without its value is not sent with a made-up one.
    shell.track("CHANGE_WORKSPACE", {{"username", "Ada Lovelace"}});
    // The text "yes" is not a boolean and is not converted to one, so this event is dropped, as is
    // the one before it. That leaves five events in the expected list out of seven calls.
    shell.track("TOGGLE_AUTO_LAUNCH", {{"username", "Ada Lovelace"}, {"isAutoLaunch", "yes"}});

    const auto sentMessages = messages();
    std::vector<std::string> tracked;
    for (const auto& message : sentMessages) {
        // Skips the identify message, which has no event name to read.
        if (message.at("type") != "track") continue;
        tracked.push_back(text(message.at("event")) + " " + boost::json::serialize(message.at("properties")));
    }
    // Hides the fixture's member of the same name; here it is the username pair that starts every
    // expected payload.
    const std::string user = R"("username":")" + opaque + R"(")";
    EXPECT_EQ(tracked, (std::vector<std::string>{
                           "CHANGE_WORKSPACE {" + user + R"(,"workspaceID":"w-7"})",
                           "CHANGE_CAPTURE_HOTKEY {" + user + R"(,"newHotKey":"Ctrl+Shift+2"})",
                           "TOGGLE_AUTO_LAUNCH {" + user + R"(,"isAutoLaunch":true})",
                           "START_CAPTURE {" + user + R"(,"source":{"shortcut":{}}})",
                           "OPEN_SETTINGS {" + user + "}",
                       }));
}

// A null client is a supported state: track does nothing, yet identify and forgetUser still
// maintain the username, so callers need not check whether analytics is on.
TEST(AnalyticsWithoutClient, TracksNothingAndStillKnowsTheUser) {
    Analytics analytics(nullptr, "installation-key-0123456789abcdef");
    analytics.track(AnalyticsEvent::didLogin);
    analytics.identify({"u", "name", std::nullopt, ""});
    EXPECT_TRUE(analytics.username().has_value());
    analytics.forgetUser();
    EXPECT_FALSE(analytics.username().has_value());
    EXPECT_EQ(analytics.client(), nullptr);
}

// Each case changes one aspect of a working live deployment and expects either a certain key or no
// configuration.
TEST(AnalyticsDeployment, ChoosesTheKeyByBuildAndStaysOffWithoutOne) {
    const AnalyticsDeploymentData live{"live", "app.nuvlo.capture", "app.nuvlo.capture.test", kWriteKey, kTestWriteKey,
                                       "settings.example.com", "events.example.com"};
    struct Case {
        const char* name;
        std::function<void(AnalyticsDeploymentData&)> change;
        const char* key;  // nullptr: off
    };
    const std::vector<Case> cases{
        {"release build", [](auto&) {}, kWriteKey},
        {"test build", [](auto& d) { d.applicationID = "app.nuvlo.capture.test"; }, kTestWriteKey},
        {"test deployment", [](auto& d) { d.deploymentKind = "test"; }, kWriteKey},
        {"local deployment", [](auto& d) { d.deploymentKind = "local"; }, nullptr},
        {"no release key", [](auto& d) { d.releaseWriteKey = ""; }, nullptr},
        {"test build without its key", [](auto& d) { d.applicationID = d.testBuildID; d.testWriteKey = ""; }, nullptr},
        {"malformed key", [](auto& d) { d.releaseWriteKey = "short"; }, nullptr},
        {"malformed host", [](auto& d) { d.uploadHost = "http://events.example.com"; }, nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh copy for every case, so that one change does not carry over into the next.
        auto data = live;
        test.change(data);
        const auto choice = chooseAnalytics(data);
        if (test.key == nullptr) {
            EXPECT_FALSE(choice.configuration.has_value());
            // Being off must come with a reason, which the other branch also prints when a
            // configuration is unexpectedly missing.
            EXPECT_FALSE(choice.whyOff.empty());
        } else {
            ASSERT_TRUE(choice.configuration.has_value()) << choice.whyOff;
            EXPECT_EQ(choice.configuration->writeKey, test.key);
        }
    }
    // A build for the local deployment (the default) never sends anything, whatever its keys.
    if (buildAnalyticsDeployment().deploymentKind == "local") {
        EXPECT_FALSE(chooseAnalytics(buildAnalyticsDeployment()).configuration.has_value());
    }
}

// Supplies what makeApplicationAnalytics needs, with a folder of its own for each test. The stores
// are created in the tests, because several of them open the same folder twice to imitate a
// restart.
struct ApplicationAnalyticsFixture : ::testing::Test {
    std::filesystem::path folder;
    nuvlo::runtime::ManualClock clock;
    std::vector<AnalyticsRequest> sent;

    void SetUp() override {
        // The process ID and test name keep parallel runs apart. The folder is also removed before
        // the test, since an aborted run may have left one under the same name, and old contents
        // would turn a first start into a later one.
        folder = std::filesystem::temp_directory_path() /
                 ("analytics-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    ApplicationAnalyticsOptions options(nuvlo::platform::UserDefaults& store, AnalyticsSetting* setting,
                                        std::string version) {
        nuvlo::platform::AnalyticsConfiguration configuration;
        configuration.writeKey = kWriteKey;
        configuration.settingsHost = "settings.example.com";
        configuration.uploadHost = "events.example.com";
        ApplicationAnalyticsOptions result;
        // An empty reason goes with a present configuration; the test without a client replaces
        // this pair.
        result.choice = {configuration, {}};
        result.clock = &clock;
        result.store = &store;
        result.setting = setting;
        result.version = std::move(version);
        // Every client gets its own transport, but all of them add to the same vector. The lambda
        // captures the fixture, which outlives the clients made in a test.
        result.makeTransport = [this] { return std::make_unique<KeptTransport>(&sent); };
        return result;
    }

    std::vector<std::string> eventsSent(Analytics& analytics) {
        // Drops whatever was sent earlier, including by another client that shares the vector.
        sent.clear();
        analytics.client()->flush();
        std::vector<std::string> names;
        for (const auto& request : sent) {
            // Requests with other methods carry no batch to parse, so they are passed over.
            if (request.method != AnalyticsRequest::Method::post) continue;
            const auto body = boost::json::parse(request.body.toStdString());
            // Throws on a message without an event name, such as identify, so use this helper just
            // where no user has been identified.
            for (const auto& message : body.at("batch").as_array()) names.emplace_back(message.at("event").as_string());
        }
        return names;
    }
};

// Walks through three starts: with an empty store (installed, opened), with the same version
// (opened only) and with a higher version (updated, opened).
TEST_F(ApplicationAnalyticsFixture, ReportsInstallUpdateAndOpeningAndKeepsItsIdentity) {
    nuvlo::platform::UserDefaults store(folder / "analytics");
    auto first = makeApplicationAnalytics(options(store, nullptr, "1.0.0"));
    EXPECT_EQ(eventsSent(*first), (std::vector<std::string>{"Application Installed", "Application Opened"}));
    const auto identity = loadAnalyticsIdentity(store);
    EXPECT_EQ(identity.installationKey.size(), 64u);
    first.reset();

    // A second store object on the same folder has to read the identity from disk, which shows
    // that it was saved and not just held in memory.
    nuvlo::platform::UserDefaults reopened(folder / "analytics");
    EXPECT_EQ(loadAnalyticsIdentity(reopened).anonymousID, identity.anonymousID);
    EXPECT_EQ(loadAnalyticsIdentity(reopened).installationKey, identity.installationKey);
    auto same = makeApplicationAnalytics(options(reopened, nullptr, "1.0.0"));
    EXPECT_EQ(eventsSent(*same), std::vector<std::string>{"Application Opened"});
    auto newer = makeApplicationAnalytics(options(reopened, nullptr, "1.1.0"));
    EXPECT_EQ(eventsSent(*newer), (std::vector<std::string>{"Application Updated", "Application Opened"}));
}

// A file that cannot be opened reads as empty text, which the JSON parser then rejects by
// throwing.
std::string readText(const std::filesystem::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// A start of the version that ran last changes nothing in the store, and so does not write it
// (every write waits for the disk); a new version is written.
TEST_F(ApplicationAnalyticsFixture, OnlyAFirstStartOrANewVersionWritesTheStore) {
    const auto file = folder / "analytics" / "settings.json";
    // Tells whether the file was replaced: saving puts a new file in place of the old one, so the
    // inode number changes. The result is 0 if the file cannot be examined.
    const auto inodeOf = [](const std::filesystem::path& path) {
        struct ::stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : ::ino_t(0);
    };
    {
        nuvlo::platform::UserDefaults store(folder / "analytics");
        makeApplicationAnalytics(options(store, nullptr, "1.0.0"));
    }
    const auto stored = boost::json::parse(readText(file)).as_object();
    EXPECT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored.at("lastVersion"), "1.0.0");
    // The replaced file stays linked, so that a new file cannot take its number.
    std::filesystem::create_hard_link(file, folder / "held");
    nuvlo::platform::UserDefaults reopened(folder / "analytics");
    makeApplicationAnalytics(options(reopened, nullptr, "1.0.0"));
    // An equal number means the path still leads to the very file that "held" links to, so nothing
    // was written. After the start of 1.1.0 the numbers differ, because "held" keeps the old file.
    EXPECT_EQ(inodeOf(file), inodeOf(folder / "held"));
    makeApplicationAnalytics(options(reopened, nullptr, "1.1.0"));
    EXPECT_NE(inodeOf(file), inodeOf(folder / "held"));
    EXPECT_EQ(boost::json::parse(readText(file)).at("lastVersion"), "1.1.0");
}

// With the switch off the client exists but is disabled, unlike the case without a configuration,
// where there is none. That is what lets the switch work later without rebuilding anything.
TEST_F(ApplicationAnalyticsFixture, TheUsersSwitchTurnsTheClientOffAndOnAndIsStored) {
    nuvlo::platform::UserDefaults settings(folder / "settings");
    nuvlo::platform::UserDefaults store(folder / "analytics");
    AnalyticsSetting setting(settings, false);  // the deployment's default: off
    auto analytics = makeApplicationAnalytics(options(store, &setting, "1.0.0"));
    EXPECT_FALSE(analytics->client()->isEnabled());
    EXPECT_TRUE(eventsSent(*analytics).empty());
    analytics->track(AnalyticsEvent::didOpenSettings);
    // An event tracked while the switch is off is dropped, not held back. Hence just one
    // OPEN_SETTINGS is sent after switching on, although it was tracked twice.
    EXPECT_EQ(analytics->client()->queuedCount(), 0u);

    // The change reaches the existing client at once, through the setting passed in the options.
    setting.set(true);
    EXPECT_TRUE(analytics->client()->isEnabled());
    analytics->track(AnalyticsEvent::didOpenSettings);
    EXPECT_EQ(eventsSent(*analytics), std::vector<std::string>{"OPEN_SETTINGS"});
    // A new store object reads the value from disk. The next check shows that the stored choice
    // wins over the default of false.
    EXPECT_EQ(nuvlo::platform::UserDefaults(folder / "settings").boolean(AnalyticsSetting::kKey), true);
    EXPECT_TRUE(AnalyticsSetting(settings, false).enabled.get());
}

TEST_F(ApplicationAnalyticsFixture, WithoutAConfigurationThereIsNoClient) {
    nuvlo::platform::UserDefaults store(folder / "analytics");
    auto off = options(store, nullptr, "1.0.0");
    off.choice = {std::nullopt, "no key"};
    auto analytics = makeApplicationAnalytics(off);
    EXPECT_EQ(analytics->client(), nullptr);
    analytics->track(AnalyticsEvent::didLogin);
    // Reads sent directly, because eventsSent would call flush on a null client.
    EXPECT_TRUE(sent.empty());
}

}  // namespace
