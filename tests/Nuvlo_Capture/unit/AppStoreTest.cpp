#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

#include "Nuvlo_Capture/App/AppStore.h"
#include "Nuvlo_Capture/Shell/AppStorageKey.h"
#include "NuvloStore/Services.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/WebAPI/NuvloAuthMiddleware.h"
#include "Platform/Runtime/UserDefaults.h"
#include "support/RunTask.h"

namespace {

using nuvlo::capture::AppStore;
using nuvlo::capture::SettingsRoute;
using nuvlo::core::GroupData;
using nuvlo::core::WorkspaceData;
using nuvlo::core::WorkspaceMemoryGroupsData;
using nuvlo::store::NuvloStore;
template <class T>
using Loadable = orvane::essentials::Loadable<T>;

WorkspaceData workspace(const std::string& id) {
    WorkspaceData value;
    value.workspaceID = id;
    return value;
}

GroupData group(const std::string& id, const std::string& name = "") {
    GroupData value;
    value.groupID = id;
    value.name = name;
    return value;
}

// The choices resolved against a real store whose state the tests set directly.
class AppChoices : public ::testing::Test {
protected:
    AppChoices() : defaults(directory.path().toStdString()), choices(&defaults) {
        auto repository = nuvlo::store::NuvloWebRepository(services.urlSession, services.authMiddleware,
                                                           "https://127.0.0.1:9", {}, [] {});
        store = std::make_unique<NuvloStore>(std::move(repository), services, NuvloStore::Settings{&defaults});
        choices.nuvloStore = store.get();
    }
    void TearDown() override {
        EXPECT_TRUE(nuvlo::testing::waitUntil([&] { return !store->hasRunningTasks(); }));
    }

    void loadWorkspaces(std::vector<WorkspaceData> list) {
        store->allWorkspaces.set(Loadable<nuvlo::core::AnyStreamable<WorkspaceData>>::loaded({std::move(list), std::nullopt}));
    }
    void setMemoryGroups(const std::string& workspaceID, Loadable<WorkspaceMemoryGroupsData> groups) {
        store->workspacesMemoryGroups.modify([&](auto& all) { all[workspaceID] = std::move(groups); });
    }

    QTemporaryDir directory;
    nuvlo::platform::UserDefaults defaults;
    const nuvlo::store::Services services = nuvlo::store::makeServices();
    std::unique_ptr<NuvloStore> store;
    AppStore choices;
};

TEST_F(AppChoices, TheWorkspaceResolvesOnceTheStoreHasLoadedIt) {
    EXPECT_EQ(choices.settingsRoute.get(), SettingsRoute::general);
    choices.setLastWorkspaceID("ws-2");
    EXPECT_FALSE(choices.currentWorkspace());  // nothing loaded yet
    loadWorkspaces({workspace("ws-1"), workspace("ws-2")});
    ASSERT_TRUE(choices.currentWorkspace());
    EXPECT_EQ(choices.currentWorkspace()->workspaceID, "ws-2");

    choices.setLastWorkspaceID("ws-9");
    EXPECT_FALSE(choices.currentWorkspace());
    choices.setLastWorkspaceID(std::nullopt);  // looks up the empty string
    EXPECT_FALSE(choices.currentWorkspace());
    choices.nuvloStore = nullptr;
    choices.setLastWorkspaceID("ws-2");
    EXPECT_FALSE(choices.currentWorkspace());
}

TEST_F(AppChoices, TheGroupIsOneOfTheLoadedMemoryGroupsTeamFirst) {
    const WorkspaceMemoryGroupsData both{group("g-1", "team"), group("g-1", "personal")};
    const WorkspaceMemoryGroupsData distinct{group("g-team", "team"), group("g-personal", "personal")};
    struct Case {
        const char* name;
        std::optional<std::string> workspaceID;
        std::optional<std::string> groupID;
        std::optional<Loadable<WorkspaceMemoryGroupsData>> entry;  // under "ws-1"
        std::optional<std::string> expectedName;
    };
    const std::vector<Case> cases{
        {"team wins a tie", "ws-1", "g-1", Loadable<WorkspaceMemoryGroupsData>::loaded(both), "team"},
        {"personal", "ws-1", "g-personal", Loadable<WorkspaceMemoryGroupsData>::loaded(distinct), "personal"},
        {"no such group", "ws-1", "g-x", Loadable<WorkspaceMemoryGroupsData>::loaded(distinct), std::nullopt},
        {"no group ID", "ws-1", std::nullopt, Loadable<WorkspaceMemoryGroupsData>::loaded(distinct), std::nullopt},
        {"loading with a last value", "ws-1", "g-team", Loadable<WorkspaceMemoryGroupsData>::isLoading(distinct), std::nullopt},
        {"not requested", "ws-1", "g-team", Loadable<WorkspaceMemoryGroupsData>::notRequested(), std::nullopt},
        {"no entry", "ws-1", "g-team", std::nullopt, std::nullopt},
        {"no workspace ID", std::nullopt, "g-team", Loadable<WorkspaceMemoryGroupsData>::loaded(distinct), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->workspacesMemoryGroups.set({});
        if (c.entry) setMemoryGroups("ws-1", *c.entry);
        choices.setLastWorkspaceID(c.workspaceID);
        choices.setLastGroupID(c.groupID);
        const std::optional<GroupData> current = choices.currentGroup();
        ASSERT_EQ(current.has_value(), c.expectedName.has_value());
        if (current) {
            EXPECT_EQ(current->name, *c.expectedName);
        }
    }
}

TEST_F(AppChoices, TheIDsSurviveInTheUserDefaults) {
    choices.setLastWorkspaceID("ws-1");
    choices.setLastGroupID("g-1");
    nuvlo::platform::UserDefaults reopened(directory.path().toStdString());
    AppStore later(&reopened);
    EXPECT_EQ(later.lastWorkspaceID(), "ws-1");
    EXPECT_EQ(later.lastGroupID(), "g-1");
    // The same stored form the shell's settings read and write: the JSON text of the optional.
    EXPECT_EQ(reopened.string("lastWorkspaceID"), "\"ws-1\"");
    nuvlo::capture::AppSettings settings(reopened);
    EXPECT_EQ(settings.lastGroupID(), "g-1");
    settings.setLastWorkspaceID("ws-2");
    EXPECT_EQ(later.lastWorkspaceID(), "ws-2");
    later.setLastGroupID(std::nullopt);
    EXPECT_EQ(settings.lastGroupID(), std::nullopt);
}

}  // namespace
