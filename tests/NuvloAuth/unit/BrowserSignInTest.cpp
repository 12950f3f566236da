/*
 * These tests run a real session and helper against a fake browser and a hand-moved clock, so a
 * whole sign-in plays out without a desktop or real waiting. A sign-in starts with a call on the
 * helper, which has the session open a page; the test reads the state out of the opened address
 * and plays the answer back through handleCallback. The helper's task then yields the token or
 * throws the error that the test names. The state of the last opened page is what ties a callback
 * to a sign-in, so a test that needs an older one must save it before starting the next.
 */
#include <gtest/gtest.h>

#include <QUrl>
#include <QUrlQuery>

#include <spdlog/sinks/ostream_sink.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/SignInError.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloAuth/WebAuthenticationSessionError.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloRuntime/Logging.h"
#include "NuvloRuntime/ManualClock.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::auth;
using namespace std::chrono_literals;
using nuvlo::testing::runTask;
using SessionKind = WebAuthenticationSessionError::Kind;

// Plays the browser: remembers what it was asked to open, and each launch's failure report,
// which a test calls as the desktop's opener would when it ends with a failure.
class FakeBrowser {
public:
    // The address and failure report are recorded even when works is false, so a refused launch
    // still shows up in opened. The return value is the immediate answer of the launch; the stored
    // report stands for a failure that arrives later.
    bool open(const QUrl& url, std::function<void()> failed) {
        opened.push_back(url);
        failures.push_back(std::move(failed));
        return works;
    }
    // Needs at least one opened page, since back() on an empty vector is undefined. It reads the
    // newest page, so after a second sign-in the first one's state can no longer be had from here.
    std::string lastState() const {
        return QUrlQuery(opened.back()).queryItemValue(QStringLiteral("state")).toStdString();
    }

    std::vector<QUrl> opened;
    std::vector<std::function<void()>> failures;
    bool works = true;
};

// Collects what is logged during its own lifetime: the constructor adds the sink and the
// destructor removes it. Where a test creates it decides which lines it sees.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        nuvlo::runtime::addLogSink(sink_);
    }
    ~LogCapture() { nuvlo::runtime::removeLogSink(sink_); }
    std::string text() const { return stream_.str(); }

private:
    // Must stay declared before sink_: the sink keeps a reference to this stream, and members are
    // built in declaration order and destroyed in reverse, so the stream is there for as long as
    // the member sink is.
    std::ostringstream stream_;
    spdlog::sink_ptr sink_;
};

// Runs the task to its end and returns the error it threw, by value, so the test can go on to
// inspect it. An exception of another type passes through and fails the test. If a token comes
// back instead, the failure is recorded and logic_error is thrown, because there is no Error to
// return.
template <class Error>
Error errorOf(QCoro::Task<std::string> task) {
    try {
        const std::string token = runTask(std::move(task));
        ADD_FAILURE() << "signed in with " << token;
    } catch (const Error& error) {
        return error;
    }
    throw std::logic_error("unreachable");
}

class BrowserSignIn : public ::testing::Test {
protected:
    // Both values are pasted in without percent-encoding, so they must be plain URL text. The
    // scheme is lower case while the tests sign in with "NuvloCapture", so each accepted callback
    // built here also relies on the scheme's case being ignored.
    std::string callback(const std::string& token, const std::string& state) const {
        return "nuvlocapture://callback?token=" + token + "&state=" + state;
    }

    // The order of these members matters: the session is built with the clock and an opener that
    // uses the browser, and the helper is built on the session. Reverse destruction takes the
    // helper down first and the browser last.
    FakeBrowser browser;
    nuvlo::runtime::ManualClock clock;
    WebAuthenticationSession session{[this](const QUrl& url, std::function<void()> failed) { return browser.open(url, std::move(failed)); }, clock};
    NuvloAuthHelper helper{session};
};

TEST_F(BrowserSignIn, OpensTheAuthorizationPageWithAStateAndReturnsTheTokenOfItsCallback) {
    auto signIn = helper.loginViaBrowser("NuvloCapture");
    // QCoro tasks start running when they are called, so the page has been opened by the time
    // loginViaBrowser returns, before anything waits for the task. The other tests count on this
    // when they read lastState() straight after the call.
    ASSERT_EQ(browser.opened.size(), 1u);
    const std::string state = browser.lastState();
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(browser.opened.front().toString(QUrl::FullyEncoded).toStdString(),
              "https://" + nuvlo::core::NuvloEnv::domain() + "/app/authorization?third_party=NuvloCapture&state=" + state);
    EXPECT_TRUE(helper.running.get());

    // The scheme is compared without regard to case, as browsers lowercase it.
    EXPECT_TRUE(session.handleCallback(callback("tok-1", state)));
    EXPECT_EQ(runTask(std::move(signIn)), "tok-1");
    EXPECT_FALSE(helper.running.get());

    // A second sign-in has a state of its own.
    auto again = helper.loginViaBrowser("NuvloCapture");
    EXPECT_NE(browser.lastState(), state);
    // The first sign-in's state is refused while the second is pending, and the refusal leaves the
    // second in place, as the accepted callback that follows shows.
    EXPECT_FALSE(session.handleCallback(callback("tok-2", state)));
    EXPECT_TRUE(session.handleCallback(callback("tok-2", browser.lastState())));
    EXPECT_EQ(runTask(std::move(again)), "tok-2");
}

TEST_F(BrowserSignIn, CallbacksThatDoNotAnswerThePendingSignInAreDroppedWithoutEndingIt) {
    // Starts before the first callback, because the drop with no sign-in pending must be in the
    // captured text as well.
    LogCapture log;
    EXPECT_FALSE(session.handleCallback(callback("unsolicited-secret", "whatever")));

    auto signIn = helper.loginViaBrowser("NuvloCapture");
    const std::string state = browser.lastState();
    // Every entry fails for a reason of its own. The first state has the right length of 32 but
    // other content; the second is the real state plus one character, so a prefix match would not
    // do; the third names state twice with different values, and the fourth gives it no value.
    // Then come a foreign scheme, a broken percent escape after the real state, and text that is
    // no URL.
    const std::string refused[] = {
        callback("forged-secret-1", "0123456789abcdef0123456789abcdef"),
        callback("forged-secret-2", state + "0"),
        "nuvlocapture://callback?token=forged-secret-3&state=" + state + "&state=other",
        "nuvlocapture://callback?token=forged-secret-4&state",
        "othercapture://callback?token=forged-secret-5&state=" + state,
        "nuvlocapture://callback?token=forged-secret-6&state=" + state + "%zz",
        "not a url token=forged-secret-7",
    };
    for (const auto& url : refused) EXPECT_FALSE(session.handleCallback(url)) << url;
    EXPECT_TRUE(session.isPending());

    EXPECT_TRUE(session.handleCallback(callback("good", state)));
    EXPECT_EQ(runTask(std::move(signIn)), "good");
    // Once only.
    EXPECT_FALSE(session.handleCallback(callback("good", state)));

    const std::string text = log.text();
    EXPECT_NE(text.find("no sign-in is pending"), std::string::npos) << text;
    EXPECT_NE(text.find("state is not the pending sign-in's"), std::string::npos) << text;
    // Searching for "forged-secret" covers all seven numbered tokens, since it is their common
    // prefix. "good" is in the list because the repeated callback above was dropped after its
    // sign-in had ended, and a dropped callback's token must stay out of the log too.
    for (const char* secret : {"unsolicited-secret", "forged-secret", "good"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << text;
    }
}

TEST_F(BrowserSignIn, AFloodOfLongForgedCallbacksWritesLittleToTheLogAndLeavesTheSignInPending) {
    auto signIn = helper.loginViaBrowser("NuvloCapture");
    LogCapture log;
    // What a page that opens the program's links in a loop sends: 200 callbacks of 56 KiB each.
    const std::string padding(56 * 1024, 'p');
    // Even rounds send the right address with a wrong state, odd rounds a wrong address, so two
    // reasons for dropping are mixed. The padding sits inside the token in the first form and in
    // the path in the second, so hiding the token's value is not enough to keep both short.
    for (int i = 0; i < 200; ++i) {
        const std::string url = i % 2 == 0 ? callback("forged-secret-" + padding, "0123456789abcdef0123456789abcdef")
                                           : "nuvlocapture://elsewhere/" + padding + "?token=forged-secret";
        EXPECT_FALSE(session.handleCallback(url));
    }
    std::string text = log.text();
    // The input comes to 200 times 56 KiB, about 11 MiB, against a limit of 3072 bytes for
    // everything written.
    EXPECT_LT(text.size(), 3u * 1024u) << "a few short lines, not " << text.size() << " bytes";
    const auto lines = std::count(text.begin(), text.end(), '\n');
    // Five of the 200 drops get a line of their own; the other 195 must turn up in the later
    // summary.
    EXPECT_EQ(lines, 5);
    // The expected text stops after "&state=", so how the state's own value is written is left
    // open. That "&state=" follows the redacted token shows that the token was replaced up to its
    // end, despite its 56 KiB.
    EXPECT_NE(text.find("[warning] Dropped a sign-in callback (its state is not the pending sign-in's): "
                        "nuvlocapture://callback?token=<redacted>&state="),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("bytes cut]"), std::string::npos) << text;

    // The rest is counted once their minute is over.
    clock.advance(60s);
    // No callback arrives between the two readings of the log, so moving the clock is enough to
    // bring out the summary. Its number is 200 drops minus the 5 already shown. The text is read
    // again from the start of the capture, so the search for the secret covers the early lines as
    // well.
    text = log.text();
    EXPECT_NE(text.find("Dropped sign-in callbacks (195 similar drops not shown)"), std::string::npos) << text;
    EXPECT_EQ(text.find("forged-secret"), std::string::npos) << text;

    EXPECT_TRUE(session.isPending());
    EXPECT_TRUE(session.handleCallback(callback("good", browser.lastState())));
    EXPECT_EQ(runTask(std::move(signIn)), "good");
}

TEST_F(BrowserSignIn, OnlyTheCallbackAddressWithThisSignInsStateInItsQueryIsTaken) {
    // What any page the user has open could send: each would sign the program into the page's
    // own account if taken.
    auto signIn = helper.loginViaBrowser("NuvloCapture");
    const std::string state = browser.lastState();
    // Each address departs from the accepted form in one respect or two: state missing, placed in
    // the fragment, or empty; another host, or one that merely begins with "callback"; an added
    // path, user or port; no "//" or an empty host; 31 of the 32 state characters. The last
    // repeats the correct state, which shows that a second state item is refused even when both
    // agree.
    const std::string forged[] = {
        "nuvlocapture://callback?token=forged",
        "NUVLOCAPTURE://callback?token=forged",
        "nuvlocapture://callback?token=forged#state=" + state,
        "nuvlocapture://callback?token=forged&state=",
        "nuvlocapture://elsewhere?token=forged&state=" + state,
        "nuvlocapture://callback.evil.test?token=forged&state=" + state,
        "nuvlocapture://callback/other?token=forged&state=" + state,
        "nuvlocapture://user@callback?token=forged&state=" + state,
        "nuvlocapture://callback:80?token=forged&state=" + state,
        "nuvlocapture:callback?token=forged&state=" + state,
        "nuvlocapture:///callback?token=forged&state=" + state,
        "nuvlocapture://callback?token=forged&state=" + state.substr(0, 31),
        "nuvlocapture://callback?token=forged&state=" + state + "&state=" + state,
    };
    for (const auto& url : forged) EXPECT_FALSE(session.handleCallback(url)) << url;
    EXPECT_TRUE(session.isPending());

    // The scheme and host are compared without regard to case; a trailing "/" is the same address.
    EXPECT_TRUE(session.handleCallback("NuvloCapture://Callback/?state=" + state + "&token=real"));
    // The accepted callback put state before token, so the order of the query items does not
    // matter, and its token arrives unchanged by the refused ones before it.
    EXPECT_EQ(runTask(std::move(signIn)), "real");
}

TEST_F(BrowserSignIn, ASignInNobodyFinishesEndsAtTheTimeLimitAndLateCallbacksAreDropped) {
    auto signIn = helper.loginViaBrowser("NuvloCapture");
    const std::string state = browser.lastState();
    // The limit is inclusive: at 599,999 ms the sign-in is still pending, and at 600,000 ms it has
    // ended. Advancing the clock is what ends it; no callback or other call is needed.
    clock.advance(10min - 1ms);
    EXPECT_TRUE(session.isPending());
    clock.advance(1ms);
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(signIn)).kind(), SessionKind::timedOut);
    EXPECT_FALSE(helper.running.get());
    EXPECT_FALSE(session.handleCallback(callback("late", state)));

    // Just inside the limit still counts.
    auto inTime = helper.loginViaBrowser("NuvloCapture");
    // The clock already stands at ten minutes when this sign-in starts, so it is taken at 20
    // minutes less 1 ms. That works because the limit runs from the start of the sign-in and not
    // from the start of the session.
    clock.advance(10min - 1ms);
    EXPECT_TRUE(session.handleCallback(callback("in-time", browser.lastState())));
    EXPECT_EQ(runTask(std::move(inTime)), "in-time");
}

TEST_F(BrowserSignIn, ANewSignInEndsThePendingOneWithItsOwnError) {
    auto first = helper.loginViaBrowser("NuvloCapture");
    // Saved now, because lastState() will report the second sign-in's state once that page is
    // opened.
    const std::string firstState = browser.lastState();
    auto second = helper.loginViaBrowser("NuvloCapture");
    // The first task ends although nobody called cancel, and with a different kind than a
    // cancelled one, so a caller can tell the two apart. Its ending must not clear the running
    // flag, which now belongs to the second sign-in.
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(first)).kind(), SessionKind::superseded);
    EXPECT_TRUE(helper.running.get());  // the second is still under way

    EXPECT_FALSE(session.handleCallback(callback("first", firstState)));
    EXPECT_TRUE(session.handleCallback(callback("second", browser.lastState())));
    EXPECT_EQ(runTask(std::move(second)), "second");
    EXPECT_FALSE(helper.running.get());
}

TEST_F(BrowserSignIn, ACancelledSignInEndsAndItsCallbackIsRefusedWhileAFreshOneWorks) {
    auto cancelled = helper.loginViaBrowser("NuvloCapture");
    const std::string cancelledState = browser.lastState();
    helper.cancel();
    // The session stops being pending within cancel() itself, before the task's error has been
    // collected.
    EXPECT_FALSE(session.isPending());
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(cancelled)).kind(), SessionKind::cancelled);
    EXPECT_FALSE(helper.running.get());
    EXPECT_FALSE(session.handleCallback(callback("late", cancelledState)));
    helper.cancel();  // nothing pending: nothing happens

    // Trying again opens the page with a state of its own; only that one is taken, once.
    auto again = helper.loginViaBrowser("NuvloCapture");
    const std::string freshState = browser.lastState();
    EXPECT_NE(freshState, cancelledState);
    EXPECT_FALSE(session.handleCallback(callback("late", cancelledState)));
    EXPECT_TRUE(session.isPending()) << "the cancelled sign-in's callback must not end the new one";
    EXPECT_TRUE(session.handleCallback(callback("fresh", freshState)));
    // Sent before the task is run: the state is used up by the first accepted callback, so "twice"
    // can't replace "fresh" as the result.
    EXPECT_FALSE(session.handleCallback(callback("twice", freshState)));
    EXPECT_EQ(runTask(std::move(again)), "fresh");
}

TEST_F(BrowserSignIn, FailuresOfTheSignInItself) {
    // An address that is no URL, or a scheme that can never call back: no browser opens.
    EXPECT_EQ(errorOf<SignInError>(helper.loginViaBrowser("nuvlo capture")), SignInError::invalidURL());
    // The call is evaluated before errorOf enters its try block, so the error has to come out of
    // the returned task; one thrown by the call itself would escape errorOf and fail the test.
    EXPECT_EQ(errorOf<SignInError>(helper.loginViaBrowser("")), SignInError::invalidURL());
    EXPECT_EQ(errorOf<SignInError>(helper.authenticate("https://exa mple.test/app", "nuvlocapture")),
              SignInError::invalidURL());
    EXPECT_TRUE(browser.opened.empty());
    EXPECT_FALSE(helper.running.get());

    // A callback without a usable token.
    auto noToken = helper.loginViaBrowser("NuvloCapture");
    // The session returns true because the address and state are right; it does not look at the
    // token. The helper then looks for an item named exactly "token", finds "Token", and ends the
    // task with invalidResponse.
    EXPECT_TRUE(session.handleCallback("nuvlocapture://callback?Token=abc&state=" + browser.lastState()));
    EXPECT_EQ(errorOf<SignInError>(std::move(noToken)), SignInError::invalidResponse());
    EXPECT_FALSE(helper.running.get());

    // No browser to open.
    browser.works = false;
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(helper.loginViaBrowser("NuvloCapture")).kind(),
              SessionKind::browserUnavailable);
    EXPECT_FALSE(session.isPending());
}

// Both ways of ending the first sign-in lead to the same check: its failure report arrives while
// the second is pending. The report has to be bound to the sign-in that launched it, or it would
// end whichever one is current.
TEST_F(BrowserSignIn, ABrowserLaunchsFailureEndsOnlyTheSignInThatLaunchedIt) {
    // The first sign-in's opener is still running when that sign-in ends (called off, or
    // replaced by a new one); its failure, reported late, must leave the next sign-in alone.
    struct Case {
        const char* name;
        bool cancelFirst;
    };
    for (const Case& c : {Case{"cancelled, then started again", true}, Case{"replaced by a new sign-in", false}}) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that front() is the first sign-in's launch and back() the
        // second's. Without this the second case would replay a report from the first.
        browser.failures.clear();
        auto first = helper.loginViaBrowser("NuvloCapture");
        if (c.cancelFirst) helper.cancel();
        auto second = helper.loginViaBrowser("NuvloCapture");
        EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(first)).kind(),
                  c.cancelFirst ? SessionKind::cancelled : SessionKind::superseded);
        ASSERT_EQ(browser.failures.size(), 2u);

        browser.failures.front()();
        EXPECT_TRUE(session.isPending()) << "an earlier launch's failure ended the new sign-in";
        EXPECT_TRUE(session.handleCallback(callback("second", browser.lastState())));
        EXPECT_EQ(runTask(std::move(second)), "second");
        browser.failures.back()();  // its own failure, after it finished: nothing happens
        EXPECT_FALSE(session.isPending());
    }

    // A sign-in's own launch failing ends it, once.
    auto failing = helper.loginViaBrowser("NuvloCapture");
    browser.failures.back()();
    browser.failures.back()();
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(failing)).kind(), SessionKind::browserUnavailable);
    EXPECT_FALSE(session.isPending());

    // A report that outlives its session does nothing.
    auto shortLived = std::make_unique<WebAuthenticationSession>(
        [this](const QUrl& url, std::function<void()> failed) { return browser.open(url, std::move(failed)); }, clock);
    // This helper is built on a session that is destroyed while the helper still exists, so
    // nothing calls it after the reset.
    NuvloAuthHelper other(*shortLived);
    auto orphaned = other.loginViaBrowser("NuvloCapture");
    // Destroying the session ends the pending sign-in as cancelled. The stored report is called
    // afterwards and so must not reach into the session that is gone; the error stays cancelled
    // and does not become browserUnavailable.
    shortLived.reset();
    browser.failures.back()();
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(orphaned)).kind(), SessionKind::cancelled);
}

TEST_F(BrowserSignIn, TheCallerIsNeverLeftWaiting) {
    // The helper goes while its sign-in is pending.
    auto gone = std::make_unique<NuvloAuthHelper>(session);
    auto signIn = gone->loginViaBrowser("NuvloCapture");
    // The coroutine outlives the helper it was started on. The session still holds the pending
    // sign-in and takes its callback, but the resumed task finds its helper gone and throws
    // missSelf instead of returning the token.
    gone.reset();
    EXPECT_TRUE(session.handleCallback(callback("tok", browser.lastState())));
    EXPECT_EQ(errorOf<SignInError>(std::move(signIn)), SignInError::missSelf());

    // The session goes while a sign-in is pending.
    auto shortLived =
        std::make_unique<WebAuthenticationSession>([this](const QUrl& url, std::function<void()> failed) { return browser.open(url, std::move(failed)); }, clock);
    NuvloAuthHelper other(*shortLived);
    auto cancelled = other.loginViaBrowser("NuvloCapture");
    // The task must finish here too, though no callback, time limit or cancel() will come: the
    // session's destruction ends it, and a task left suspended would hang runTask.
    shortLived.reset();
    EXPECT_EQ(errorOf<WebAuthenticationSessionError>(std::move(cancelled)).kind(), SessionKind::cancelled);
}

}  // namespace
