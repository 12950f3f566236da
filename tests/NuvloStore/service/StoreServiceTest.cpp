/*
 * Runs the workspace store against a local service and checks both sides: the store's own fields
 * and the requests, sockets and push calls the service recorded. A test usually signs in, loads
 * what it needs, registers a fault just before the call it is meant to hit, and then compares
 * state. The auth middleware and the settings are shared by the stores a test creates, so a token
 * or a remembered choice can outlive one store. Some effects run as background tasks, so tests
 * wait until the store has no running tasks before they count requests or destroy it.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "NuvloStore/WorkspaceSocket/NuvloWebSocket.h"
#include "OVWebRepositoryProvider/APIError.h"
#include "Platform/Runtime/UserDefaults.h"
#include "StoreServiceSupport.h"
#include "support/LocalService.h"
#include "support/RunTask.h"

namespace {

using namespace nuvlo::core;
using nuvlo::store::NuvloStore;
using nuvlo::store::NuvloStoreError;
using nuvlo::testing::runTask;
using nuvlo::testing::waitUntil;
namespace support = nuvlo::testing;
using State = orvane::essentials::LoadableState;

// The requests of the API family whose path contains `part`.
std::vector<QJsonObject> requestsTo(const std::string& method, const std::string& part) {
    // The method must match exactly and the path by substring, so an ID or a path ending is enough
    // to pick out a request. The results keep the order of the service's record, which lets tests
    // use index 0 for the earliest match.
    std::vector<QJsonObject> found;
    for (const auto& entry : support::recordedRequests("api")) {
        const auto request = entry.toObject();
        if (request.value("method").toString().toStdString() == method &&
            request.value("path").toString().toStdString().find(part) != std::string::npos) {
            found.push_back(request);
        }
    }
    return found;
}

// One fault of the service for the next request whose path matches `path`.
void fault(const std::string& path, QJsonObject settings) {
    // The settings are taken by value, so adding the path leaves the caller's object as it was;
    // the case tables rely on that when they pass their own entries.
    settings.insert("path", QString::fromStdString(path));
    support::control("fault", settings);
}

// Gives each test one signed-out store on a freshly reset service. Tests that need an account call
// signInAndLoadWorkspaces themselves, so the others can check how the store behaves without a
// user.
class StoreService : public ::testing::Test {
protected:
    void SetUp() override {
        support::resetService();
        // The token lives in the services, not in the store, so it is cleared before the store is
        // built on them.
        services.authMiddleware->setToken(std::nullopt);
        store = makeStore();
    }

    void TearDown() override {
        if (store) {
            // Background tasks may still use the store, so it is destroyed only after they have
            // ended. The null check is for a test that has already destroyed its store itself.
            EXPECT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
        }
        store.reset();
        services.authMiddleware->setToken(std::nullopt);
    }

    std::unique_ptr<NuvloStore> makeStore() {
        // The store receives a pointer to the fixture's settings and does not own them, so they
        // must outlive it.
        return std::make_unique<NuvloStore>(support::localRepository(services), services,
                                            NuvloStore::Settings{&defaults});
    }

    // Signed in as Alice with her workspaces loaded and her team workspace chosen.
    void signInAndLoadWorkspaces() {
        // The order matters: the login supplies the token, the user is loaded with it, and the
        // workspaces come after the user. The mixed-case address is deliberate, as one test checks
        // the form in which it is sent.
        runTask(store->loginViaPassword("Alice@Nuvlo.TEST", support::kAlicePassword));
        runTask(store->loadUserInfo());
        ASSERT_EQ(store->userInfo.get().state(), State::loaded) << history();
        runTask(store->loadWorkspaces(false));
        ASSERT_EQ(store->allWorkspaces.get().state(), State::loaded) << history();
        // From here on, calls that take an optional workspace ID and get std::nullopt work on
        // "w-team".
        store->setCurrentWorkspaceID("w-team");
    }

    std::string history() const {
        // One message per line, appended to failed expectations so that the output shows what the
        // store had reported; empty when there were no errors.
        std::string text;
        for (const auto& error : store->historyErrors.get()) text += std::string(error.what()) + "\n";
        return text;
    }

    // The declaration order is needed: the settings are built from the folder's path, and the
    // store, declared last, is destroyed first, while the settings and services it uses still
    // exist.
    QTemporaryDir settingsFolder;
    nuvlo::platform::UserDefaults defaults{settingsFolder.path().toStdString()};
    const nuvlo::store::Services services = support::localServices();
    std::unique_ptr<NuvloStore> store;
};

TEST_F(StoreService, SignInLoadsTheAccountAndItsWorkspace) {
    signInAndLoadWorkspaces();
    // The address goes out in lower case.
    const auto logins = requestsTo("POST", "/auth/token");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_NE(logins[0].value("body").toString().indexOf("alice@nuvlo.test"), -1);

    // The first dereference unwraps the loadable's data, and the arrow then goes through the user
    // held inside it, which can be empty on its own.
    const auto& user = *store->userInfo.get().data();
    EXPECT_EQ(user->user.id, "u-alice");
    EXPECT_EQ(user->token, services.authMiddleware->token());
    EXPECT_EQ(store->currentWorkspace()->name, store->workspaces().at("w-team").name);
    EXPECT_EQ(store->currentMember()->memberID, "m-alice");
    // A workspace seen for the first time gets an empty groups entry and an empty thread list.
    EXPECT_EQ(store->workspacesGroups.get().at("w-team").state(), State::notRequested);
    EXPECT_EQ(store->workspaceThreadIDs.get().at("w-team").state(), State::loaded);

    runTask(store->loadWorkspaceGroups("w-team", false));
    runTask(store->loadWorkspaceMemoryGroups("w-team", false));
    // Without an ID the members of the current workspace are loaded, which the check on
    // currentWorkspaceMembers below confirms.
    runTask(store->loadWorkspaceMembers(std::nullopt));
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
    EXPECT_TRUE(store->groups().contains("g-general"));
    EXPECT_TRUE(store->groups().contains("g-alice-notes"));
    EXPECT_EQ(store->workspacesMemoryGroups.get().at("w-team").data()->team.groupID, "g-team-memory");
    EXPECT_EQ(store->currentWorkspaceMembers().data()->items.size(), 2u);
    EXPECT_EQ(requestsTo("GET", "/members").at(0).value("query").toString().contains("9999"), true);

    // Without a remembered group the first team group is chosen, remembered and marked as read.
    store->selectRememberedGroup();
    ASSERT_TRUE(store->currentGroupID.get());
    const std::string first = *store->currentGroupID.get();
    EXPECT_EQ(store->lastWorkspacesGroupID().at("w-team"), first);
    // The acknowledgement is sent by a task that the selection starts, so counting requests before
    // it ends could find none.
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    EXPECT_EQ(requestsTo("POST", first + ":ack").size(), 1u);
    EXPECT_EQ(store->groups().at(first).lastViewInfo.unreadCount, 0);

    // Switching the group and the workspace.
    store->currentGroupID.set("g-design");
    // Setting the field is enough: the choice is remembered at once, before the wait, while the
    // acknowledgement follows as a task.
    EXPECT_EQ(store->lastWorkspacesGroupID().at("w-team"), "g-design");
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    EXPECT_EQ(requestsTo("POST", "g-design:ack").size(), 1u);
    const auto personal = runTask(store->createWorkspace("Side", "u-alice", "Alice", ""));
    // Creating a workspace also makes it the current one and appends it to the loaded list, with
    // no further load.
    EXPECT_EQ(store->currentWorkspaceID(), personal.workspaceID);
    EXPECT_EQ(store->allWorkspaces.get().data()->items.back().workspaceID, personal.workspaceID);
}

TEST_F(StoreService, RememberedChoicesOutliveTheStore) {
    signInAndLoadWorkspaces();
    runTask(store->loadWorkspaceGroups("w-team", false));
    store->currentGroupID.set("g-design");
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    // The first store is gone before the settings are read again, so the second can learn the
    // choices only from what was written to the folder.
    store.reset();

    // The next run, with the same settings folder and a fresh settings reader.
    nuvlo::platform::UserDefaults reread(settingsFolder.path().toStdString());
    store = std::make_unique<NuvloStore>(support::localRepository(services), services, NuvloStore::Settings{&reread});
    // The workspace choice is there before anything is loaded. The group choice is checked only
    // after the groups are loaded and selectRememberedGroup has run. No new login is needed, as
    // the shared auth middleware still holds the token.
    EXPECT_EQ(store->currentWorkspaceID(), "w-team");
    runTask(store->loadUserInfo());
    runTask(store->loadWorkspaces(false));
    runTask(store->loadWorkspaceGroups("w-team", false));
    store->selectRememberedGroup();
    EXPECT_EQ(store->currentGroupID.get(), "g-design");
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    // The settings reader is local to this test, so the store that points to it must go before the
    // test body ends; TearDown then finds no store.
    store.reset();
}

TEST_F(StoreService, LogoutClearsTheAccountAndTheStoredSignIn) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "the stored sign-in needs the session bus and its keyring";
    signInAndLoadWorkspaces();
    runTask(store->loadWorkspaceGroups("w-team", false));
    runTask(store->loadWorkspaceMemoryGroups("w-team", false));
    store->selectRememberedGroup();
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    // Shows that there is a stored sign-in to delete; without this the same call returning false
    // after the logout would prove nothing.
    ASSERT_TRUE(runTask(store->restoreSignIn())) << "loading the user stores the sign-in";

    store->logout(false);
    // The token is gone as soon as logout returns. The stored sign-in and the cleared collections
    // are checked only after the remaining tasks have ended.
    EXPECT_FALSE(services.authMiddleware->token());
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    EXPECT_FALSE(runTask(store->restoreSignIn())) << "the stored sign-in is deleted";
    EXPECT_EQ(store->userInfo.get().state(), State::notRequested);
    EXPECT_TRUE(store->workspaces().empty());
    EXPECT_TRUE(store->groups().empty());
    EXPECT_TRUE(store->workspacesMemoryGroups.get().empty());
    EXPECT_FALSE(store->currentWorkspaceID());
    EXPECT_FALSE(store->currentGroupID.get());
    EXPECT_TRUE(store->lastWorkspacesGroupID().empty());
    // No push service on this desktop: nothing to unregister and nothing reported about it.
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
}

TEST_F(StoreService, OnlyARefusedTokenSignsOut) {
    // Each case names the fault that meets a reload of the user and says whether the session must
    // end because of it.
    const struct {
        const char* name;
        QJsonObject fault;
        bool signsOut;
    } cases[] = {
        {"server fault", {{"mode", "status"}, {"status", 503}}, false},
        {"refused token", {{"mode", "status"}, {"status", 401}}, true},
        // Qt sends a request again on a fresh connection when one drops before the answer, so
        // the drop repeats; it comes last, as the drops it did not use stay pending.
        {"dropped connection", {{"mode", "drop"}, {"count", 10}}, false},
    };
    // Each round signs in again, because the refused token ends the session of its round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(store->loginViaPassword(support::kAliceEmail, support::kAlicePassword));
        runTask(store->loadUserInfo());
        ASSERT_EQ(store->userInfo.get().state(), State::loaded);
        // Cleared so that the error read at the end of the round comes from this round. The
        // history is not cleared, so it is compared with its size before the fault.
        store->error.set(std::nullopt);
        const auto errorsBefore = store->historyErrors.get().size();

        fault("/auth/user/", c.fault);
        // The load above succeeded before the fault was registered, so this second load is the one
        // that fails, with a user already present.
        runTask(store->loadUserInfo());
        EXPECT_EQ(store->historyErrors.get().size(), errorsBefore + 1) << history();
        support::spin(std::chrono::milliseconds(100));  // the sign-out is queued
        if (c.signsOut) {
            EXPECT_FALSE(services.authMiddleware->token());
            EXPECT_EQ(store->userInfo.get().state(), State::notRequested);
        } else {
            EXPECT_TRUE(services.authMiddleware->token());
            EXPECT_EQ(store->userInfo.get().state(), State::failed);
            // Both levels are checked before the user is read: the loadable may have no data, and
            // the data may hold no user. A failed reload keeps the user loaded earlier.
            ASSERT_TRUE(store->userInfo.get().data() && *store->userInfo.get().data());
            EXPECT_EQ((*store->userInfo.get().data())->user.id, "u-alice") << "the session is kept";
            EXPECT_EQ(store->error.get()->kind(), NuvloStoreError::Kind::unexpected);
        }
        ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    }
}

TEST_F(StoreService, AResultArrivingAfterLogoutIsDropped) {
    signInAndLoadWorkspaces();
    runTask(store->loadWorkspaceGroups("w-team", false));
    fault("/myChannels", {{"mode", "delay"}, {"delayMs", 1500}});
    fault("/auth/user/", {{"mode", "delay"}, {"delayMs", 1500}});
    // QCoro tasks start when they are called, so both requests are under way without being
    // awaited. Each task is kept so that its outcome can be examined after the logout.
    auto groups = store->loadWorkspaceGroups("w-team", true);
    auto user = store->fetchUserInfo();
    // The undelayed load above accounts for the first request, so a count of 2 means the delayed
    // one has reached the service and the logout falls between its request and its answer.
    ASSERT_TRUE(waitUntil([&] { return requestsTo("GET", "/myChannels").size() == 2; }));
    store->logout(false);

    // The group load ends quietly when its result is dropped. The user fetch has to return a
    // value, so it reports a cancelled error to its caller instead.
    runTask(std::move(groups));
    try {
        runTask(std::move(user));
        ADD_FAILURE() << "the user of the signed-out account was taken";
    } catch (const orvane::essentials::LoadableError& error) {
        EXPECT_EQ(error.kind(), orvane::essentials::LoadableError::Kind::cancelled);
    }
    // The late answers must not refill what the logout cleared, and a dropped result is not
    // recorded as an error.
    EXPECT_TRUE(store->workspacesGroups.get().empty());
    EXPECT_EQ(store->userInfo.get().state(), State::notRequested);
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
}

TEST_F(StoreService, FailuresReadAsTheStoreReportsThem) {
    signInAndLoadWorkspaces();
    // Each action runs without throwing; the failure is read from the store's published error,
    // whose text must match exactly.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>()> action;
        std::string text;
    } cases[] = {
        {"groups of an unknown workspace", [&] { return store->loadWorkspaceGroups("w-nowhere", false); },
         "Invalid workspace ID(w-nowhere)."},
        {"options of an unknown group", [&] { return store->loadGroupFieldsOptions("g-nowhere"); },
         "Invalid groupID(g-nowhere)"},
        {"deleting without a group", [&] { return store->deleteGroup(std::nullopt); }, "Invalid groupID(nil)"},
    };
    for (const auto& c : cases) {
        runTask(c.action());
        ASSERT_TRUE(store->error.get()) << c.name;
        EXPECT_EQ(store->error.get()->what(), c.text) << c.name;
    }
    EXPECT_EQ(store->historyErrors.get().size(), 3u);
    // An unknown workspace is rejected from the store's own data, so no request for it goes out.
    EXPECT_TRUE(requestsTo("GET", "w-nowhere").empty());

    // A failing code request is published by both forms.
    fault("/auth/sendcode", {{"mode", "status"}, {"status", 500}});
    runTask(store->sendSignupCodePublishingError("x@nuvlo.test"));
    // The three failures above left 3 entries and this single call adds two, which makes 5.
    EXPECT_EQ(store->historyErrors.get().size(), 5u);
    // The API's own description of the failure, not one called unexpected.
    EXPECT_EQ(std::string(store->historyErrors.get().back().what()).rfind("Unexpected HTTP code: 500, ", 0), 0u)
        << history();
}

TEST_F(StoreService, GroupChanges) {
    signInAndLoadWorkspaces();
    runTask(store->loadWorkspaceGroups("w-team", false));

    // No workspace is given, so the group goes to the current one, as the "/w-team/groups" path
    // below shows.
    const auto created = runTask(
        store->createGroup(std::nullopt, "Ideas", GroupData::ChannelType::post, true, false, {"m-bob"}));
    const auto creations = requestsTo("POST", "/w-team/groups");
    ASSERT_EQ(creations.size(), 1u);
    const auto body = QJsonDocument::fromJson(creations[0].value("body").toString().toUtf8()).object();
    // Only "m-bob" was passed; the store appends the signed-in user's own member, so the creator
    // belongs to the group. The array comparison also fixes that order.
    EXPECT_EQ(body.value("memberIds").toArray(), (QJsonArray{"m-bob", "m-alice"}));
    EXPECT_EQ(store->workspacesGroups.get().at("w-team").data()->team.back().groupID, created.groupID);

    // A failed rename shows the old name again and reports the failure.
    fault("/groups/" + created.groupID, {{"mode", "status"}, {"status", 500}});
    runTask(store->updateGroup(created.groupID, "Renamed", std::nullopt, std::nullopt));
    EXPECT_EQ(store->groups().at(created.groupID).name, "Ideas");
    EXPECT_EQ(store->error.get()->kind(), NuvloStoreError::Kind::unexpected);
    // The fault was good for one request, so the identical call now goes through and the new name
    // stays.
    runTask(store->updateGroup(created.groupID, "Renamed", std::nullopt, std::nullopt));
    EXPECT_EQ(store->groups().at(created.groupID).name, "Renamed");

    // A deleted group does not stay selected, nor remembered.
    store->currentGroupID.set(created.groupID);
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    // Without an ID the selected group is deleted. With nothing selected the same call fails with
    // "Invalid groupID(nil)", as the failure test shows.
    runTask(store->deleteGroup(std::nullopt));
    EXPECT_FALSE(store->groups().contains(created.groupID));
    EXPECT_FALSE(store->currentGroupID.get());
    // The workspace's whole entry is removed rather than pointed at another group, so the next
    // selection starts without a remembered one.
    EXPECT_FALSE(store->lastWorkspacesGroupID().contains("w-team"));
    store->selectRememberedGroup();
    EXPECT_NE(store->currentGroupID.get(), created.groupID);
}

TEST_F(StoreService, ProfileChanges) {
    signInAndLoadWorkspaces();
    // The returning form hands back the service's reply and also puts the new name into the loaded
    // user, without a reload.
    EXPECT_EQ(runTask(store->updateNickname("u-alice", "Alice B.")), "ok");
    EXPECT_EQ((*store->userInfo.get().data())->user.name, "Alice B.");
    runTask(store->updateNicknamePublishingError("u-alice", "Alice C."));
    EXPECT_EQ((*store->userInfo.get().data())->user.name, "Alice B.") << "the publishing form leaves the user as it is";

    fault("/auth/user/", {{"mode", "status"}, {"status", 500}});
    // The publishing form does not throw, so the failure shows up as one entry in the history. A
    // count of exactly 1 also means that the nickname changes before it reported nothing.
    runTask(store->updateAvatarURLPublishingError("u-alice", "https://assets.nuvlo.test/new.png"));
    EXPECT_NE((*store->userInfo.get().data())->user.avatarURL, "https://assets.nuvlo.test/new.png");
    EXPECT_EQ(store->historyErrors.get().size(), 1u);
}

// The service's open websocket connections of a user.
int openConnections(const std::string& userID) {
    // Counts from the service's side, so a test sees whether a connection was really opened or
    // closed and not just what the store believes. Entries not marked open are left out.
    int count = 0;
    for (const auto& entry : support::control("ws/connections").toObject().value("connections").toArray()) {
        const auto connection = entry.toObject();
        if (connection.value("open").toBool() && connection.value("userId").toString().toStdString() == userID) ++count;
    }
    return count;
}

TEST_F(StoreService, TheWebsocketFollowsTheSignedInUser) {
    EXPECT_FALSE(store->socket().stream()) << "a new store opens no connection";
    signInAndLoadWorkspaces();
    // The websocket uses the same token and user as the HTTP requests; both are set by the time
    // the sign-in steps return, while the connection itself is waited for.
    EXPECT_EQ(store->socket().token(), services.authMiddleware->token());
    EXPECT_EQ(store->socket().userID(), "u-alice");
    ASSERT_TRUE(waitUntil([&] { return openConnections("u-alice") == 1; }));

    // A reload closes it while the user loads and opens a new one once it is loaded.
    runTask(store->loadUserInfo());
    // An open connection on the service's side is not enough here: the store's own socket must
    // have its configs as well.
    ASSERT_TRUE(waitUntil([&] { return openConnections("u-alice") == 1 && store->socket().configs(); }));

    store->logout(false);
    EXPECT_TRUE(waitUntil([&] { return openConnections("u-alice") == 0; })) << "sign-out closes the websocket";
}

TEST_F(StoreService, PushRegistrationWithADeviceToken) {
    signInAndLoadWorkspaces();
    store->deviceToken.set("device-1");
    // The member ID is followed by five switches, the same kind of value that updateAPNs takes
    // directly.
    const NuvloStore::WorkspacePushInfo info{"m-alice", {true, false, true, false, true}};
    runTask(store->registerAPNs({{"w-team", info}}, false));
    runTask(store->updateAPNs("w-team", {false, false, false, false, false}, true));
    runTask(store->muteWorkspace("w-team"));
    runTask(store->unmuteWorkspace("w-team"));
    const auto pushed = support::control("push/registrations").toObject();
    // Registrations are keyed by the device token, so the entry is found under the value set
    // above.
    const auto registration = pushed.value("registrations").toObject().value("device-1").toObject();
    EXPECT_EQ(registration.value("userID").toString(), "u-alice");
    // One call each for registering, updating, muting and unmuting: 4 in total.
    EXPECT_EQ(pushed.value("calls").toArray().size(), 4);

    // The checks run in order, before anything is sent.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>()> action;
        std::string text;
    } refused[] = {
        {"unmute of an unknown workspace", [&] { return store->unmuteWorkspace("w-nowhere"); }, "Invalid workspace ID(w-nowhere)."},
    };
    for (const auto& c : refused) {
        try {
            // These forms throw to the caller instead of filling the store's error, so reaching
            // the next line means that the check did not refuse.
            runTask(c.action());
            ADD_FAILURE() << c.name;
        } catch (const NuvloStoreError& error) {
            EXPECT_EQ(error.what(), c.text) << c.name;
        }
    }

    // A failing switch update reads as a registration failure.
    fault("/orvane/apns/users/update_enable_states/", {{"mode", "status"}, {"status", 500}});
    // The publishing form catches the failure and stores it. Only the prefix is compared, as the
    // rest describes the HTTP fault.
    runTask(store->updateAPNsPublishingError("w-team", {}, false));
    EXPECT_EQ(std::string(store->error.get()->what()).rfind("Register APNs failed: ", 0), 0u);

    // Sign-out unregisters the device after the reset, and keeps the token.
    store->logout(true);
    ASSERT_TRUE(waitUntil([&] { return !store->hasRunningTasks(); }));
    const auto calls = support::control("push/registrations").toObject().value("calls").toArray();
    // Being the last call, the unregistration was not followed by a late registration that would
    // bring the device back.
    EXPECT_EQ(calls.last().toObject().value("path").toString(), "/logout/device-1");
    EXPECT_EQ(store->deviceToken.get(), "device-1");
    // The failed update above had added an entry, so an empty history shows that the sign-out
    // cleared it and that unregistering added no new one.
    EXPECT_TRUE(store->historyErrors.get().empty()) << history();
}

TEST_F(StoreService, PushActionsWithoutADeviceToken) {
    // With no device token this form publishes its failure, whereas muting below throws it, which
    // is why the two are checked differently.
    runTask(store->logoutAPNs(false));
    EXPECT_STREQ(store->error.get()->what(), "Device token(nil invalid.");
    try {
        runTask(store->muteWorkspace("w-team"));
        ADD_FAILURE();
    } catch (const NuvloStoreError& error) {
        EXPECT_EQ(error.kind(), NuvloStoreError::Kind::apnsError);
    }
    // Registration waits once for a token that is about to arrive.
    auto registering = store->registerAPNs({}, false);
    // The registration has already started and is waiting, so setting the token now lets it go on.
    // It then fails for want of a signed-in user, which shows that the token is checked before the
    // user.
    store->deviceToken.set("late-token");
    try {
        runTask(std::move(registering));
        ADD_FAILURE() << "registered without a signed-in user";
    } catch (const NuvloStoreError& error) {
        EXPECT_EQ(error.kind(), NuvloStoreError::Kind::unauthorized);
    }
    // Each refusal happened inside the store: the service received no push call from any of these
    // attempts.
    EXPECT_TRUE(support::control("push/registrations").toObject().value("calls").toArray().isEmpty());
}

}  // namespace
