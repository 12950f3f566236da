// The application's windows against the local service: the browser sign-in of the onboarding
// window (the test plays the browser: it loads the sign-in page, submits it and hands the
// redirect to the program), and the capture destination moving the workspace room.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "Nuvlo_Capture/Windows/CaptureSettingsView.h"
#include "Nuvlo_Capture/Windows/NuvloWindowStore.h"
#include "Nuvlo_Capture/Windows/OnboardingView.h"
#include "Nuvlo_Capture/support/WindowsFixture.h"
#include "NuvloAuth/NuvloAuthHelper.h"
#include "NuvloAuth/WebAuthenticationSession.h"
#include "NuvloDeployment.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "OrvaneUI/Buttons/AsyncButton.h"
#include "OrvaneUI/Buttons/PrimitiveButtonWrapper.h"
#include "Platform/Network/TrustedAuthorities.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::capture;
using namespace nuvlo::capture::testing;
namespace support = nuvlo::testing;
using nuvlo::store::NuvloStore;
using State = orvane::essentials::LoadableState;

QNetworkRequest verifiedRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setSslConfiguration(nuvlo::platform::verifiedTLSConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// Plays the user's browser: signs in on the page it is sent to and hands the redirect to the
// program's scheme back, as the desktop does with a second start of the program.
class PageBrowser {
public:
    std::string email = "alice@nuvlo.test";
    std::string password = "alice-local-password";
    std::function<bool(std::string_view)> handOver;
    std::vector<std::string> callbacks;

    bool open(const QUrl& url) {
        visits_.push_back(visit(url));
        return true;
    }

private:
    QCoro::Task<void> visit(QUrl page) {
        QNetworkReply* pageReply = network_.get(verifiedRequest(page));
        co_await qCoro(pageReply).waitForFinished();
        pageReply->deleteLater();
        const QString html = QString::fromUtf8(pageReply->readAll());
        QUrlQuery form;
        for (const QString& name : {QStringLiteral("third_party"), QStringLiteral("state")}) {
            const auto match = QRegularExpression(QStringLiteral(R"re(name="%1" value="([^"]*)")re").arg(name)).match(html);
            if (match.hasMatch()) form.addQueryItem(name, match.captured(1));
        }
        form.addQueryItem(QStringLiteral("username"), QString::fromStdString(email));
        form.addQueryItem(QStringLiteral("password"), QString::fromStdString(password));
        QUrl action = page;
        action.setQuery(QString());
        QNetworkRequest post = verifiedRequest(action);
        post.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        QNetworkReply* postReply = network_.post(post, form.toString(QUrl::FullyEncoded).toUtf8());
        co_await qCoro(postReply).waitForFinished();
        postReply->deleteLater();
        const std::string callback = postReply->rawHeader("Location").toStdString();
        callbacks.push_back(callback);
        if (!callback.empty() && handOver) handOver(callback);
    }

    QNetworkAccessManager network_;
    std::vector<QCoro::Task<void>> visits_;
};

// The rooms the service has the user's newest open websocket connection in.
QJsonArray roomsOf(const std::string& userID) {
    QJsonArray rooms;
    for (const auto& entry : support::control("ws/connections").toObject().value("connections").toArray()) {
        const auto connection = entry.toObject();
        if (connection.value("userId").toString().toStdString() == userID && connection.value("open").toBool()) {
            rooms = connection.value("rooms").toArray();
        }
    }
    return rooms;
}

// Chooses the row holding `data` with the keyboard, as a user does on a closed picker.
void pick(QComboBox* picker, const QString& data) {
    const int target = picker->findData(data);
    ASSERT_GE(target, 0) << data.toStdString();
    picker->setFocus();
    while (picker->currentIndex() != target) {
        const int before = picker->currentIndex();
        QTest::keyClick(picker, before < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_NE(picker->currentIndex(), before);
    }
}

class AppWindowsService : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(support::control("reset").toObject().value(QStringLiteral("ok")).toBool()) << "the local service does not answer";
        services.authMiddleware->setToken(std::nullopt);
        browser.handOver = [this](std::string_view url) { return session.handleCallback(url); };
        nuvloStore = std::make_unique<NuvloStore>(support::localRepository(services), services,
                                                  NuvloStore::Settings{&fixture.defaults, &helper});
        windowStore = std::make_unique<NuvloWindowStore>(*nuvloStore, nuvlo::deployment::agentConfigIDDev, &helper);
        fixture.appStore.nuvloStore = nuvloStore.get();
    }

    void TearDown() override {
        views.clear();
        if (nuvloStore) {
            nuvloStore->logout(false);
            EXPECT_TRUE(support::waitUntil([&] { return !nuvloStore->hasRunningTasks(); }));
        }
        windowStore.reset();
        nuvloStore.reset();
        services.authMiddleware->setToken(std::nullopt);
    }

    std::string history() const {
        std::string text;
        for (const auto& error : nuvloStore->historyErrors.get()) text += std::string(error.what()) + "\n";
        return text;
    }

    WindowsFixture fixture;
    const nuvlo::store::Services services = support::localServices();
    nuvlo::runtime::ManualClock authClock;
    PageBrowser browser;
    nuvlo::auth::WebAuthenticationSession session{[this](const QUrl& url, const std::function<void()>&) { return browser.open(url); }, authClock};
    nuvlo::auth::NuvloAuthHelper helper{session};
    std::unique_ptr<NuvloStore> nuvloStore;
    std::unique_ptr<NuvloWindowStore> windowStore;
    std::vector<std::unique_ptr<QWidget>> views;
};

TEST_F(AppWindowsService, SigningInThroughTheBrowserShowsTheWelcomePage) {
    auto view = std::make_unique<OnboardingView>(OnboardingView::Dependencies{
        *windowStore, fixture.permissions, fixture.telemetry, {}, {}, QUrl("https://nuvlo.example"), fixture.settings});
    view->resize(800, 500);
    view->show();
    QApplication::processEvents();
    ASSERT_FALSE(view->isShowingWelcome());

    QTest::mouseClick(view->loginButton()->body(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(view->loginButton()->isRunning());
    ASSERT_TRUE(support::waitUntil([&] { return view->isShowingWelcome() || view->loginButton()->isShowingAlert(); },
                                   std::chrono::seconds(20)))
        << history();
    ASSERT_TRUE(view->isShowingWelcome()) << history();
    EXPECT_EQ(browser.callbacks.size(), 1u);
    EXPECT_EQ(nuvloStore->userInfo.get().data()->value().user.id, "u-alice");
    EXPECT_EQ(fixture.telemetry.events, std::vector<std::string>{R"(LOG_IN {"username":"unknown"})"});
    views.push_back(std::move(view));
}

TEST_F(AppWindowsService, PickingAWorkspaceAndChannelMovesTheRoom) {
    // Bob belongs to the team workspace and to his own.
    support::runTask(nuvloStore->loginViaPassword("bob@nuvlo.test", "bob-local-password"));
    support::runTask(nuvloStore->loadUserInfo());
    support::runTask(nuvloStore->loadWorkspaces(false));
    ASSERT_EQ(nuvloStore->allWorkspaces.get().state(), State::loaded) << history();
    support::runTask(nuvloStore->loadWorkspaceMemoryGroups("w-team", false));
    fixture.appStore.setLastWorkspaceID("w-team");
    support::runTask(nuvloStore->joinRoom(nuvloStore->workspaces().at("w-team")));
    ASSERT_TRUE(support::waitUntil([] { return roomsOf("u-bob").contains("workspace:w-team"); })) << history();

    auto view = std::make_unique<CaptureSettingsView>(CaptureSettingsView::Dependencies{
        *windowStore, fixture.appStore, fixture.settings, fixture.telemetry, {}});
    view->resize(480, 300);
    view->show();
    QApplication::processEvents();
    ASSERT_EQ(view->destinationState(), CaptureSettingsView::DestinationState::pickers);

    auto* workspaces = view->findChild<QComboBox*>("WorkspacePicker");
    ASSERT_NE(workspaces, nullptr);
    pick(workspaces, QStringLiteral("w-bob"));
    ASSERT_TRUE(support::waitUntil([&] {
        return fixture.appStore.lastGroupID() == std::optional<std::string>("g-bob-own-memory") && !view->isSwitchingWorkspace();
    }, std::chrono::seconds(20))) << history();
    EXPECT_EQ(fixture.appStore.lastWorkspaceID(), "w-bob");
    ASSERT_TRUE(support::waitUntil([] {
        const auto rooms = roomsOf("u-bob");
        return rooms.contains("workspace:w-bob") && !rooms.contains("workspace:w-team");
    })) << history();

    // The channel picker offers Bob's own workspace's channel; picking it changes only the channel.
    QApplication::processEvents();
    auto* channels = view->findChild<QComboBox*>("ChannelPicker");
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->currentData().toString(), "g-bob-own-memory");
    // Bob is alone in his workspace: only his own channel is offered.
    EXPECT_EQ(channels->count(), 1);
    EXPECT_EQ(fixture.appStore.currentGroup().has_value(), true);

    // Back to the team workspace, and its team channel.
    pick(workspaces = view->findChild<QComboBox*>("WorkspacePicker"), QStringLiteral("w-team"));
    ASSERT_TRUE(support::waitUntil([&] {
        return fixture.appStore.lastGroupID() == std::optional<std::string>("g-bob-memory") && !view->isSwitchingWorkspace();
    }, std::chrono::seconds(20))) << history();
    QApplication::processEvents();
    pick(view->findChild<QComboBox*>("ChannelPicker"), QStringLiteral("g-team-memory"));
    EXPECT_EQ(fixture.appStore.lastWorkspaceID(), "w-team");
    EXPECT_EQ(fixture.appStore.lastGroupID(), "g-team-memory");
    ASSERT_TRUE(support::waitUntil([] {
        const auto rooms = roomsOf("u-bob");
        return rooms.contains("workspace:w-team") && !rooms.contains("workspace:w-bob");
    })) << history();
    views.push_back(std::move(view));
}

}  // namespace
