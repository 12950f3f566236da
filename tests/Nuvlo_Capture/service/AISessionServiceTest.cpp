// The AI session window of a signed-in user against the local service and its agent: it shows
// the seeded conversation, a capture's reply streams into its row, scrolling to the top pages
// older messages in, and signing out closes the window and drops what it showed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonObject>
#include <QScrollBar>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "Nuvlo_Capture/AISession/AISessionView.h"
#include "Nuvlo_Capture/AISession/ConversationListView.h"
#include "Nuvlo_Capture/AISession/MessageRowView.h"
#include "Nuvlo_Capture/AISession/TextElementView.h"
#include "Nuvlo_Capture/App/AppStore.h"
#include "NuvloCore/NuvloEnv.h"
#include "NuvloStore/AIAgentSocket/NuvloAIAgentSocketClient.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/NuvloStoreSendAIMessage.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/service/StoreServiceSupport.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace std::chrono_literals;
using nuvlo::capture::AISessionServices;
using nuvlo::capture::AISessionView;
using nuvlo::capture::MessageRowView;
using nuvlo::capture::TextElementView;
using nuvlo::store::NuvloStore;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
namespace support = nuvlo::testing;
using Message = NuvloStore::AIMessage;
using State = orvane::essentials::LoadableState;

const std::string kAgent = nuvlo::core::NuvloEnv::agentConfigID();

QString rowText(QWidget* row) {
    QString text;
    if (!row) return text;
    for (auto* label : row->findChildren<TextElementView*>()) text += label->text();
    return text;
}

TEST(AISessionService, ShowsStreamsPagesAndClosesOnSignOut) {
    support::resetService();
    QTemporaryDir settings;
    nuvlo::platform::UserDefaults defaults{settings.path().toStdString()};
    const nuvlo::store::Services services = support::localServices();
    auto store = std::make_unique<NuvloStore>(support::localRepository(services), services, NuvloStore::Settings{&defaults});
    runTask(store->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
    runTask(store->loadUserInfo());
    ASSERT_EQ(store->userInfo.get().state(), State::loaded);
    store->connectAIAgentSocket(false, false);
    ASSERT_TRUE(waitUntil([&] {
        return store->aiAgentSocket().status() == nuvlo::store::NuvloAIAgentSocketClient::Status::connected;
    }));
    runTask(store->loadWorkspaces(false));
    runTask(store->loadWorkspaceMemoryGroups("w-team", false));
    runTask(store->loadAIAgents());

    nuvlo::capture::AppStore appStore(&defaults);
    appStore.nuvloStore = store.get();
    appStore.setLastWorkspaceID("w-team");
    appStore.setLastGroupID("g-team-memory");
    ASSERT_TRUE(appStore.currentWorkspace());
    ASSERT_TRUE(appStore.currentGroup());

    nuvlo::core::GroupData team = *appStore.currentGroup();
    runTask(store->startAIConversation("w-team", "m-alice", kAgent, {team}));
    const std::string conversationID = store->aiAgentState.get().conversationIDs.at(kAgent);
    support::control("agent/seedMessages",
                     QJsonObject{{"conversationId", QString::fromStdString(conversationID)}, {"count", 120}});

    // The window opens signed in (starting the conversation has already loaded its first messages).
    AISessionServices sessionServices;
    sessionServices.nuvloStore = store.get();
    sessionServices.appStore = &appStore;
    sessionServices.agentConfigID = kAgent;
    sessionServices.destinationChanged = &appStore.changed;
    auto view = std::make_unique<AISessionView>(std::move(sessionServices));
    view->resize(480, 700);
    view->show();
    QApplication::processEvents();
    EXPECT_EQ(view->title(), QString::fromStdString(appStore.currentWorkspace()->name));

    runTask(store->loadAIConversationMessagesPublishingError(kAgent, NuvloStore::LoadMoreOption::refresh(), false));
    ASSERT_TRUE(waitUntil([&] { return !view->isLoading(); }));
    EXPECT_EQ(view->list()->messageCount(), 50);  // the newest page
    EXPECT_TRUE(view->list()->isAtBottom());
    EXPECT_TRUE(rowText(view->list()->builtRows().front()).contains("Seeded message 120"));

    // A capture-like message: its row at once, then the agent's reply streaming into one row.
    Message::OCRPayload payload;
    payload.medias = {support::serviceURL("resource") + "/nuvlo-test/capture.png?width=800&height=400"};
    Message capture = Message::fromPayload(std::string("capture"), payload);
    const std::string captureID = capture.messageID;
    auto sending = store->sendAIMessage<std::string>(capture, kAgent, nuvlo::core::AIAgentConversationSession::ConversationType::workspace,
                                                     "w-team", team.groupID, "m-alice", true);
    const std::string reply = runTask(std::move(sending), 30s);
    EXPECT_NE(reply.find("[Capture]("), std::string::npos) << reply;
    ASSERT_TRUE(waitUntil([&] { return view->list()->rowOf(captureID) != nullptr; }));
    auto* captureRow = qobject_cast<MessageRowView*>(view->list()->rowOf(captureID));
    ASSERT_TRUE(captureRow);
    EXPECT_EQ(captureRow->shape(), MessageRowView::Shape::capture);

    std::string replyID;
    ASSERT_TRUE(waitUntil([&] {
        const auto& messages = store->aiAgentState.get().conversationMessages.at(kAgent).data();
        if (!messages) return false;
        for (const auto& message : *messages) {
            if (message.replyToMessageID == captureID && message.authorType == Message::AuthorType::assistant &&
                message.status == Message::Status::done) {
                replyID = message.messageID;
                return true;
            }
        }
        return false;
    }, 20s));
    // The finished reply is drawn in the row of the streamed message, the newest at the bottom.
    ASSERT_TRUE(waitUntil([&] { return rowText(view->list()->rowOf(replyID)).contains("Capture</a>"); }));
    EXPECT_EQ(view->list()->builtRows().front(), view->list()->rowOf(replyID));
    EXPECT_TRUE(rowText(view->list()->rowOf(replyID)).contains(" href=\"https://"));
    EXPECT_TRUE(waitUntil([&] { return view->list()->isAtBottom(); }));
    QDir().mkpath(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture"));
    EXPECT_TRUE(view->grab().save(QStringLiteral(NUVLO_BUILD_DIR "/screenshots/Nuvlo_Capture/ai-session-service.png")));

    // Scrolling to the top pages the older messages in, silently, until there are none.
    const int held = view->list()->messageCount();
    ASSERT_TRUE(waitUntil([&] {
        view->list()->verticalScrollBar()->setValue(0);
        return view->list()->messageCount() == 122 && !store->aiAgentState.get().hasMoreConversationMessages.at(kAgent);
    }, 60s)) << view->list()->messageCount() << " of 122, " << held << " at first";
    EXPECT_FALSE(view->isLoading());

    // Signing out closes the window and drops its content.
    store->logout(false);
    ASSERT_TRUE(waitUntil([&] { return !view->isVisible(); }));
    EXPECT_EQ(view->list()->messageCount(), 0);
    EXPECT_TRUE(view->list()->builtRows().empty());

    view.reset();
    EXPECT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    store.reset();
    services.authMiddleware->setToken(std::nullopt);
}

}  // namespace
