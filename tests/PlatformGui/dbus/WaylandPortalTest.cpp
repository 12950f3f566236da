#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

#include "FakeDesktopPortal.h"
#include "PlatformGui/Backends/WaylandGlobalShortcuts.h"
#include "PlatformGui/Backends/WaylandPortalRequest.h"
#include "PlatformGui/Backends/WaylandScreenCapture.h"
#include "PlatformGui/PlatformGuiError.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::platformgui;
using namespace std::chrono_literals;
using nuvlo::platformgui::testing::FakeDesktopPortal;
using nuvlo::testing::runTask;

// Two outputs side by side, the second lower and with a scale of two; the fake portal's picture
// is rendered at scale two like a compositor's, each output's area a colour of its own.
const std::vector<WaylandOutput> kOutputs{{nullptr, "LEFT", QRect(0, 0, 400, 300), 1.0}, {nullptr, "RIGHT", QRect(400, 0, 200, 150), 2.0}};

QImage desktopPicture() {
    QImage picture(1200, 600, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, 800, 600), QColor(200, 30, 30));
    painter.fillRect(QRect(800, 0, 400, 300), QColor(30, 30, 200));
    return picture;
}

std::optional<PlatformGuiError::Code> failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PlatformGuiError& error) {
        return error.code();
    }
    return std::nullopt;
}

class WaylandPortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
            << "DBUS_SESSION_BUS_ADDRESS is unset: start a private session bus (scripts/lib/services.sh)";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "the session bus cannot be reached";
        ASSERT_TRUE(folder.isValid());
    }
    std::unique_ptr<FakeDesktopPortal> startPortal(bool offerShortcuts) {
        auto portal = std::make_unique<FakeDesktopPortal>(folder.path(), offerShortcuts);
        EXPECT_TRUE(portal->isRegistered()) << "the fake portal's name is taken";
        portal->picture = desktopPicture();
        return portal;
    }
    WaylandScreenCapture capture() {
        return WaylandScreenCapture(QDBusConnection::sessionBus(), FakeDesktopPortal::kService, [] { return kOutputs; });
    }

    QTemporaryDir folder;
};

TEST_F(WaylandPortalTest, APictureIsAskedForWithoutDialogSplitPerOutputAndItsFileRemoved) {
    // Whether the answer comes after the reply, before it, or on a path the caller could not
    // predict, the picture arrives.
    for (const auto& [beforeReply, predictable] : {std::pair{false, true}, {true, true}, {false, false}}) {
        SCOPED_TRACE(std::string(beforeReply ? "answer before reply" : "answer after reply") + (predictable ? "" : ", legacy path"));
        auto portal = startPortal(false);
        portal->answerBeforeReply = beforeReply;
        portal->predictablePath = predictable;
        WaylandScreenCapture screenCapture = capture();
        const std::vector<MonitorImage> monitors = runTask(screenCapture.captureMonitors());

        ASSERT_EQ(portal->record().screenshotOptions.size(), 1u);
        EXPECT_EQ(portal->record().screenshotOptions[0].value("interactive"), QVariant(false));
        EXPECT_FALSE(portal->record().screenshotOptions[0].value("handle_token").toString().isEmpty());
        ASSERT_EQ(monitors.size(), 2u);
        EXPECT_EQ(monitors[0].name, "LEFT");
        // The scale-one output keeps the picture's own pixels (its density is the picture's, two),
        // never resampled down to its own scale.
        EXPECT_EQ(monitors[0].image.size(), QSize(800, 600));
        EXPECT_EQ(monitors[0].devicePixelRatio, 2.0);
        EXPECT_EQ(monitors[0].image.pixelColor(400, 300), QColor(200, 30, 30));
        EXPECT_EQ(monitors[1].image.size(), QSize(400, 300));
        EXPECT_EQ(monitors[1].geometry, QRect(400, 0, 200, 150));
        EXPECT_EQ(monitors[1].devicePixelRatio, 2.0);
        EXPECT_EQ(monitors[1].image.pixelColor(0, 0), QColor(30, 30, 200));
        EXPECT_EQ(monitors[1].image.pixelColor(399, 299), QColor(30, 30, 200));
        EXPECT_FALSE(QFile::exists(portal->record().lastPictureFile)) << "the desktop's picture stays on disk";
    }
}

TEST_F(WaylandPortalTest, ARefusalSilenceOrMissingPortalFailsTheCaptureSayingWhy) {
    // The compositor's screenshot service the portal draws on: one that runs (the fake portal's
    // own name), one that does not, or none named.
    const QString running = QString::fromLatin1(FakeDesktopPortal::kService);
    const QString missing = QStringLiteral("org.nuvlo.test.NoCompositorScreenshots");
    struct Case {
        const char* what;
        std::optional<uint> answer;
        QString compositorService;
        PlatformGuiError::Code expected;
        const char* saying;
    };
    for (const Case& c : {Case{"user declined", 1u, {}, PlatformGuiError::Code::captureRefused, "did not allow"},
                          Case{"desktop ended it", 2u, {}, PlatformGuiError::Code::captureRefused, "did not allow"},
                          Case{"no answer", std::nullopt, {}, PlatformGuiError::Code::captureRefused, "within"},
                          Case{"declined, compositor ready", 1u, running, PlatformGuiError::Code::captureRefused, "did not allow"},
                          Case{"compositor cannot", 1u, missing, PlatformGuiError::Code::serviceUnavailable, "cannot take screenshots"},
                          Case{"compositor cannot, desktop ended it", 2u, missing, PlatformGuiError::Code::serviceUnavailable,
                               "cannot take screenshots"}}) {
        SCOPED_TRACE(c.what);
        auto portal = startPortal(false);
        portal->answer = c.answer;
        WaylandScreenCapture screenCapture = capture();
        screenCapture.setResponseTimeout(500ms);
        screenCapture.setCompositorScreenshotService(c.compositorService);
        std::string message;
        EXPECT_EQ(failureOf([&] {
                      try {
                          runTask(screenCapture.captureMonitors());
                      } catch (const PlatformGuiError& error) {
                          message = error.what();
                          throw;
                      }
                  }),
                  c.expected);
        EXPECT_NE(message.find(c.saying), std::string::npos) << message;
    }
    // No portal on the bus at all.
    WaylandScreenCapture nobody(QDBusConnection::sessionBus(), "org.nuvlo.test.NoSuchPortal", [] { return kOutputs; });
    EXPECT_EQ(failureOf([&] { runTask(nobody.captureMonitors()); }), PlatformGuiError::Code::serviceUnavailable);
}

TEST_F(WaylandPortalTest, ARequestKeepsItsAnswerForEveryoneWhoAsks) {
    // The portal's Response signal, sent from a connection of its own as a portal's frontend does.
    WaylandPortalRequest request(QDBusConnection::sessionBus());
    QDBusConnection portalSide = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal-side"));
    ASSERT_TRUE(portalSide.isConnected());
    QDBusMessage signal = QDBusMessage::createSignal(request.path(), QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
    signal << 0u << QVariantMap{{QStringLiteral("uri"), QStringLiteral("file:///tmp/picture.png")}};
    ASSERT_TRUE(portalSide.send(signal));
    for (int call = 1; call <= 2; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        const std::optional<PortalResponse> answer = runTask(request.response(2s));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->response, 0u);
        EXPECT_EQ(answer->results.value(QStringLiteral("uri")).toString(), QStringLiteral("file:///tmp/picture.png"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("portal-side"));
}

TEST_F(WaylandPortalTest, AnAnswerThatTakesLongTellsTheUserOnceAndAnUnansweredDialogIsClosed) {
    struct Case {
        const char* what;
        std::optional<uint> answer;
        int answerDelayMs;
        bool picture;  // else the capture fails
        int prompts;
    };
    for (const Case& c : {Case{"answered at once", 0u, 0, true, 0}, Case{"answered in the desktop's dialog", 0u, 700, true, 1},
                          Case{"declined in the dialog", 1u, 700, false, 1}, Case{"never answered", std::nullopt, 0, false, 1}}) {
        SCOPED_TRACE(c.what);
        auto portal = startPortal(false);
        portal->answer = c.answer;
        portal->answerDelayMs = c.answerDelayMs;
        WaylandScreenCapture screenCapture = capture();
        screenCapture.setPromptDelay(200ms);
        screenCapture.setResponseTimeout(1500ms);
        int prompts = 0;
        int overs = 0;
        screenCapture.setPermissionPromptHandler([&](ScreenCapture::PermissionPrompt prompt) {
            EXPECT_NE(prompt, ScreenCapture::PermissionPrompt::coming) << "the fake portal keeps no permission store to read";
            (prompt == ScreenCapture::PermissionPrompt::over ? overs : prompts) += 1;
        });
        const auto failure = failureOf([&] { EXPECT_EQ(runTask(screenCapture.captureMonitors()).size(), 2u); });
        EXPECT_EQ(failure, c.picture ? std::nullopt : std::optional(PlatformGuiError::Code::captureRefused));
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(overs, c.prompts) << "whatever was said about the dialog is taken back when the capture stops waiting";
        // Only a request left waiting is closed (the call is not awaited), so the desktop takes
        // its dialog down.
        const std::size_t closes = c.answer ? 0u : 1u;
        // Waits at most this long; the count is checked below either way.
        (void)QTest::qWaitFor([&] { return portal->record().closedRequests.size() >= closes; }, 2000);
        QTest::qWait(100);
        EXPECT_EQ(portal->record().closedRequests.size(), closes);
    }
}

TEST_F(WaylandPortalTest, TheShortcutIsBoundThroughAPortalSessionAndOnlyItsActivationCounts) {
    auto portal = startPortal(true);
    WaylandGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), FakeDesktopPortal::kService);
    int pressed = 0;
    shortcuts.setPressedHandler([&] { ++pressed; });
    EXPECT_TRUE(shortcuts.portalOffersShortcuts());
    EXPECT_EQ(shortcuts.desktopShortcutCommand(), QString());

    shortcuts.grab({'A', Qt::ControlModifier | Qt::ShiftModifier});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shortcuts.sessionPath().isEmpty(); }, 5000));
    EXPECT_EQ(shortcuts.sessionPath(), portal->record().lastSession);
    const auto record = portal->record();
    for (const auto* list : {&record.createdWith, &record.boundWith}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ(list->front().id, "capture");
        EXPECT_EQ(list->front().properties.value("preferred_trigger"), QVariant("CTRL+SHIFT+a"));
    }

    portal->activate(portal->record().lastSession, "capture");
    portal->activate(portal->record().lastSession + "_other", "capture");
    portal->activate(portal->record().lastSession, "something-else");
    QTest::qWait(200);
    EXPECT_EQ(pressed, 1);

    const QString session = portal->record().lastSession;
    shortcuts.release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal->record().closedSessions == std::vector<QString>{session}; }, 5000));
    portal->activate(session, "capture");
    QTest::qWait(200);
    EXPECT_EQ(pressed, 1);
}

// Such a desktop's BindShortcuts only opens its shortcut settings: asking it again would pop
// them up at every start.
TEST_F(WaylandPortalTest, ADesktopThatBindsTheShortcutWithTheSessionIsNotAskedToBindAgain) {
    auto portal = startPortal(true);
    portal->bindsAtCreation = true;
    WaylandGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), FakeDesktopPortal::kService);
    int pressed = 0;
    shortcuts.setPressedHandler([&] { ++pressed; });
    bool bound = false;
    QObject::connect(&shortcuts, &WaylandGlobalShortcuts::bindingFinished, [&](bool ok) { bound = ok; });

    shortcuts.grab({'A', Qt::ControlModifier | Qt::ShiftModifier});
    ASSERT_TRUE(QTest::qWaitFor([&] { return bound; }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(portal->record().createdWith.size(), 1u);
    EXPECT_TRUE(portal->record().boundWith.empty());
    portal->activate(portal->record().lastSession, "capture");
    EXPECT_TRUE(QTest::qWaitFor([&] { return pressed == 1; }, 5000));
}

// The binding's answer decides whether the key counts as held: success, or a failure code
// whose answer still lists the key the desktop grabbed (GNOME 48's backend answers so).
TEST_F(WaylandPortalTest, TheBindingCountsWhereTheDesktopSaysSoOrListsTheKeyItHolds) {
    struct Case {
        uint response;
        bool listsKey;
        bool bound;
    };
    for (const Case& answer : {Case{0, false, true}, Case{2, true, true}, Case{2, false, false}, Case{1, true, false}}) {
        SCOPED_TRACE(::testing::Message() << "response " << answer.response << (answer.listsKey ? " listing the key" : ""));
        auto portal = startPortal(true);
        portal->bindResponse = answer.response;
        portal->bindListsKeys = answer.listsKey;
        WaylandGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), FakeDesktopPortal::kService);
        int pressed = 0;
        shortcuts.setPressedHandler([&] { ++pressed; });
        std::optional<bool> bound;
        QObject::connect(&shortcuts, &WaylandGlobalShortcuts::bindingFinished, [&](bool ok) { bound = ok; });
        shortcuts.grab({'A', Qt::MetaModifier | Qt::ShiftModifier});
        ASSERT_TRUE(QTest::qWaitFor([&] { return bound.has_value(); }, 5000));
        EXPECT_EQ(*bound, answer.bound);
        portal->activate(portal->record().lastSession, "capture");
        QTest::qWait(200);
        EXPECT_EQ(pressed, answer.bound ? 1 : 0);
    }
}

TEST_F(WaylandPortalTest, WithoutTheShortcutPortalTheDesktopsOwnShortcutRunsTheCaptureCommand) {
    auto portal = startPortal(false);
    WaylandGlobalShortcuts shortcuts(QDBusConnection::sessionBus(), FakeDesktopPortal::kService);
    EXPECT_FALSE(shortcuts.portalOffersShortcuts());
    EXPECT_EQ(shortcuts.desktopShortcutCommand(), "nuvlo-capture --capture");
    EXPECT_EQ(failureOf([&] { shortcuts.grab({'A', Qt::ControlModifier}); }), PlatformGuiError::Code::unsupportedSession);
}

}  // namespace
