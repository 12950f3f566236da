#pragma once

// The workspace store: the one observable object that holds what the signed-in user can see of
// the workspace service (the user, workspaces, members, groups and views, cached posts and
// comments, the post lists, the AI assistant state and the last errors), the service clients its
// actions use, and the actions themselves.
//
// Everything here belongs to the main thread. Every published property notifies its own
// subscribers and the store-wide `changed` signal on every write. Three values are remembered
// in the user defaults instead ("currentWorkspaceID", "lastWorkspacesGroupID",
// "lastGroupsViewID") and are read from there on every access.
//
// Actions come in two forms: one that throws NuvloStoreError or the request layer's error (the
// loads are named fetch...), and one that publishes its failure in `error` and returns normally
// (load..., or ...PublishingError). Every action notes the store's generation when it starts; a
// result that arrives after a sign-out or reset (a new generation) is dropped, and the action
// ends with "Canceled by user." instead of writing into the fresh state.

#include <QCoroTask>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Workspace/AnyQueryStreamable.h"
#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/FieldOptions.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloCore/Workspace/WorkspaceInvitationData.h"
#include "NuvloRuntime/Published.h"
#include "NuvloStore/Store/AIAgentState.h"
#include "NuvloStore/Store/NuvloStoreError.h"
#include "NuvloStore/Store/RememberedValues.h"
#include "NuvloStore/WebAPI/NuvloWebRepository.h"
#include "NuvloStore/WorkspaceSocket/NuvloAPNsHelper.h"
#include "OrvaneEssentials/Loadable.h"

class QObject;

namespace spdlog {
class logger;
}

namespace nuvlo::runtime {
class Clock;
}

namespace nuvlo::platform {
class UserDefaults;
}

namespace nuvlo::auth {
class NuvloAuthHelper;
}

namespace nuvlo::socketsupport {
struct ChangeNotifyData;
struct IncomingMessageType;
}  // namespace nuvlo::socketsupport

namespace nuvlo::store {

class NuvloAIAgentSocketClient;
class NuvloWebSocket;
class NuvloAuthMiddleware;
struct Services;

class NuvloStore {
public:
    template <class T>
    using Loadable = orvane::essentials::Loadable<T>;
    template <class T>
    using Page = core::AnyStreamable<T>;
    template <class T>
    using QueryPage = core::AnyQueryStreamable<T>;
    using IDMap = remembered::IDMap;
    using UserInfoState = Loadable<std::optional<core::UserInfo>>;
    using ViewSections = std::map<std::string, Loadable<QueryPage<std::string>>>;  // section key -> post IDs
    using ViewSectionsOfPosts = std::map<std::string, Loadable<QueryPage<core::NuvloData>>>;
    using WorkspacePushInfo = NuvloAPNsHelper::RegisterAPNsPayload::WorkspaceInfo;

    // The paging direction of a list action.
    struct LoadMoreOption {
        enum class Kind { older, newer, refresh };
        Kind kind = Kind::refresh;
        std::optional<runtime::Date> date;  // older: back from it (the newest page without); newer: after it

        static LoadMoreOption older(std::optional<runtime::Date> date) { return {Kind::older, date}; }
        static LoadMoreOption newer(std::optional<runtime::Date> date) { return {Kind::newer, date}; }
        static LoadMoreOption refresh() { return {Kind::refresh, std::nullopt}; }
    };

    struct Settings {
        // The remembered values' store; the services' user defaults when null.
        platform::UserDefaults* userDefaults = nullptr;
        // The browser sign-in; NuvloAuthHelper::shared() when null.
        auth::NuvloAuthHelper* authHelper = nullptr;
        // Waits and "now"; the system clock when null.
        runtime::Clock* clock = nullptr;
        // The application's ID; a sign-out forced by the service unregisters push as a sandbox
        // build when it contains "Debug". The deployment's application ID when empty.
        std::string applicationID;
    };

    // Builds the store and its clients and wires their callbacks. Sends nothing, reads no
    // keychain item and writes no setting. `webRepositoryClient`'s unauthorised hook is replaced
    // by the store's sign-out.
    NuvloStore(NuvloWebRepository webRepositoryClient, const Services& services);
    NuvloStore(NuvloWebRepository webRepositoryClient, const Services& services, Settings settings);
    ~NuvloStore();
    NuvloStore(const NuvloStore&) = delete;
    NuvloStore& operator=(const NuvloStore&) = delete;

    // ----- State -----
    runtime::ChangeSignal changed;

    runtime::Published<std::optional<std::string>> deviceToken{changed};
    runtime::Published<UserInfoState> userInfo{changed};
    runtime::Published<Loadable<Page<core::WorkspaceData>>> allWorkspaces{changed};
    runtime::Published<std::map<std::string, Loadable<Page<core::MemberData>>>> workspacesMembers{changed};
    runtime::Published<std::map<std::string, std::vector<std::string>>> privateGroupsMembers{changed};
    // Every write prepares the post lists of the views that have none yet.
    runtime::Published<std::map<std::string, Loadable<core::WorkspaceGroupsData>>> workspacesGroups{changed};
    runtime::Published<std::map<std::string, Loadable<core::WorkspaceMemoryGroupsData>>> workspacesMemoryGroups{changed};
    // Selecting a group remembers it for the current workspace and marks it as read.
    runtime::Published<std::optional<std::string>> currentGroupID{changed};
    runtime::Published<std::map<std::string, ViewSections>> viewsNuvloIDs{changed};
    // Selecting a view remembers it for the current group.
    runtime::Published<std::optional<std::string>> currentGroupViewID{changed};
    runtime::Published<std::map<std::string, Loadable<core::GroupViewNuvlosStat>>> viewsNuvlosStat{changed};
    runtime::Published<std::map<std::string, Loadable<std::vector<core::FieldOptions>>>> groupsFieldsOptions{changed};
    runtime::Published<std::map<std::string, core::NuvloData>> nuvlos{changed};
    runtime::Published<std::map<std::string, Loadable<QueryPage<std::string>>>> groupsNuvloIDs{changed};
    runtime::Published<std::map<std::string, Loadable<Page<std::string>>>> workspaceThreadIDs{changed};
    runtime::Published<std::map<std::string, std::int64_t>> workspacesThreadsUnreadCount{changed};
    runtime::Published<std::optional<std::string>> currentNuvloID{changed};
    runtime::Published<std::map<std::string, Loadable<Page<std::string>>>> workspacesDirectMessageIDs{changed};
    runtime::Published<std::map<std::string, std::int64_t>> workspacesDirectMessagesUnreadCount{changed};
    runtime::Published<std::map<std::string, Loadable<Page<std::string>>>> workspacesNuvloIDs{changed};
    runtime::Published<std::map<std::string, Loadable<Page<std::string>>>> nuvlosCommentIDs{changed};
    runtime::Published<std::map<std::string, core::CommentData>> comments{changed};
    runtime::Published<std::map<std::string, std::vector<std::string>>> groupsPinNuvloIDs{changed};
    runtime::Published<std::map<std::string, Loadable<Page<std::string>>>> starredNuvloIDs{changed};
    runtime::Published<AIAgentState> aiAgentState{changed};
    // The last failure an action published; each one is also appended to historyErrors.
    runtime::Published<std::optional<NuvloStoreError>> error{changed};
    // The published failures since start-up or the last reset, oldest first; the last
    // kHistoryLimit of them.
    runtime::Published<std::vector<NuvloStoreError>> historyErrors{changed};
    static constexpr std::size_t kHistoryLimit = 100;

    // Remembered values (user defaults).
    std::optional<std::string> currentWorkspaceID() const;
    void setCurrentWorkspaceID(const std::optional<std::string>& id);
    IDMap lastWorkspacesGroupID() const;
    void setLastWorkspacesGroupID(const IDMap& map);
    IDMap lastGroupsViewID() const;
    void setLastGroupsViewID(const IDMap& map);

    const NuvloWebRepository& webRepositoryClient() const { return webRepositoryClient_; }
    NuvloAIAgentSocketClient& aiAgentSocket() const { return *aiAgentSocket_; }
    NuvloWebSocket& socket() const { return *socket_; }
    const NuvloAPNsHelper& apnsHelper() const { return *apnsHelper_; }

    // Increases with every reset; actions drop results of an earlier generation.
    std::uint64_t generation() const noexcept { return generation_; }
    // True while a task the store started by itself (marking a selected group as read, the
    // keychain deletion and push unregistration of a sign-out) still runs. Whoever destroys the
    // store waits for these first.
    bool hasRunningTasks() const noexcept { return runningTasks_ > 0; }

    // ----- Selectors: computed afresh on every read -----
    std::map<std::string, core::WorkspaceData> workspaces() const;
    std::optional<core::WorkspaceData> currentWorkspace() const;
    std::optional<core::MemberData> currentMember() const;
    Loadable<Page<core::MemberData>> currentWorkspaceMembers() const;
    std::map<std::string, core::MemberData> members() const;
    std::optional<Loadable<core::WorkspaceGroupsData>> currentWorkspaceGroups() const;
    std::map<std::string, core::GroupData> groups() const;
    std::optional<core::GroupData> currentGroup() const;
    std::map<std::string, ViewSectionsOfPosts> viewsNuvlos() const;
    std::map<std::string, core::ViewInfo> views() const;
    std::optional<core::ViewInfo> currentGroupView() const;
    // The statistics of the current view (they are filed by view ID).
    std::optional<Loadable<core::GroupViewNuvlosStat>> currentGroupViewNuvlosStat() const;
    std::map<std::string, std::vector<core::NuvloData>> groupsNuvlos() const;
    std::map<std::string, Loadable<Page<core::NuvloData>>> workspacesThreads() const;
    std::vector<core::NuvloData> currentGroupNuvlos() const;
    Loadable<Page<core::NuvloData>> currentWorkspaceThreads() const;
    std::optional<core::NuvloData> currentNuvlo() const;
    std::map<std::string, Loadable<Page<core::NuvloData>>> workspacesDirectMessages() const;
    std::map<std::string, Loadable<Page<core::NuvloData>>> workspacesNuvlos() const;
    std::map<std::string, Loadable<Page<core::CommentData>>> nuvlosComments() const;
    Loadable<Page<core::CommentData>> currentNuvloComments() const;
    std::map<std::string, std::vector<core::NuvloData>> groupsPinNuvlos() const;
    std::vector<core::NuvloData> currentGroupPinNuvlos() const;

    // ----- Reset and derived state -----
    // Back to the signed-out state: every per-account value cleared (the device token stays),
    // the websocket closed and the AI agent socket disconnected. Results of actions that were
    // running are dropped.
    void reinit();
    // Gives the view an empty first page of its post lists (one per group-by section) when the
    // view, its group and its workspace are known.
    void prepareViewNuvloLists(const std::string& viewID);
    // Merges a message the AI agent sent into aiAgentState.
    void mergeAIMessage(const core::AIAgentConversationSession::Message& message);

    // ----- Lookups: throw NuvloStoreError -----
    core::WorkspaceData getWorkspaceOfGroup(const std::optional<std::string>& groupID) const;
    core::WorkspaceData getWorkspaceOfMember(const std::optional<std::string>& memberID) const;
    core::GroupData getGroupOfNuvlo(const std::optional<std::string>& nuvloID) const;
    core::GroupData getGroupOfView(const std::optional<std::string>& viewID) const;
    core::WorkspaceData getWorkspaceOfNuvlo(const std::optional<std::string>& nuvloID) const;
    core::WorkspaceData getWorkspaceOfView(const std::optional<std::string>& viewID) const;

    // ----- Groups: loading and selection (failures published) -----
    QCoro::Task<void> loadWorkspaceGroups(std::string workspaceID, bool silent);
    QCoro::Task<void> loadWorkspaceMemoryGroups(std::string workspaceID, bool silent);
    QCoro::Task<void> loadGroupFieldsOptions(std::string groupID);
    void selectRememberedGroup();

    // ----- Group changes -----
    QCoro::Task<core::GroupData> createGroup(std::optional<std::string> workspaceID, std::string name,
                                             core::GroupData::ChannelType channelType, bool isWorkspacePublic,
                                             bool personal, std::vector<std::string> memberIDs);
    QCoro::Task<void> createGroupPublishingError(std::optional<std::string> workspaceID, std::string name,
                                                 core::GroupData::ChannelType channelType, bool isWorkspacePublic,
                                                 bool personal, std::vector<std::string> memberIDs);
    QCoro::Task<void> updateGroup(std::optional<std::string> groupID, std::optional<std::string> name,
                                  std::optional<std::string> icon, std::optional<bool> isPublic);
    QCoro::Task<void> deleteGroup(std::optional<std::string> groupID);
    QCoro::Task<void> ackGroup(std::optional<std::string> groupID);
    QCoro::Task<void> ackGroupPublishingError(std::optional<std::string> groupID);

    // ----- Members -----
    QCoro::Task<void> loadWorkspaceMembers(std::optional<std::string> workspaceID);

    // ----- Account -----
    // Reads the signed-in user kept in the keychain into the auth middleware; true when it held
    // a token. Keychain failures are thrown (orvane::web::KeychainError).
    QCoro::Task<bool> restoreSignIn();
    // Resets the store and forgets the token at once; the stored sign-in is deleted in the
    // background, and a delete that keeps failing is published (error), since a sign-in left
    // in the keychain would sign the user back in at the next start.
    void logout(bool isSandbox);
    QCoro::Task<void> fetchUserInfo();
    QCoro::Task<void> loadUserInfo();
    QCoro::Task<void> loginViaBrowser(std::string scheme);
    QCoro::Task<void> loginViaPassword(std::string email, std::string password);
    QCoro::Task<bool> loginViaPasswordPublishingError(std::string email, std::string password);
    QCoro::Task<void> sendSignupCode(std::string email);
    QCoro::Task<void> sendSignupCodePublishingError(std::string email);
    QCoro::Task<void> validateSignupCode(std::string email, std::string code);
    QCoro::Task<void> signup(std::string email, std::string code, std::string name, std::string avatarURL,
                             std::string password);
    QCoro::Task<std::string> updateAvatarURL(std::string userID, std::string avatarURL);
    QCoro::Task<void> updateAvatarURLPublishingError(std::string userID, std::string avatarURL);
    QCoro::Task<std::string> updateNickname(std::string userID, std::string nickname);
    QCoro::Task<void> updateNicknamePublishingError(std::string userID, std::string nickname);

    // ----- Workspaces -----
    QCoro::Task<void> fetchWorkspaces(bool silent);
    QCoro::Task<void> loadWorkspaces(bool silent);
    QCoro::Task<core::WorkspaceData> createWorkspace(std::string name, std::string userID, std::string userName,
                                                     std::string logo);
    QCoro::Task<core::WorkspaceInvitationData> createWorkspaceInvitation(std::optional<std::string> workspaceID);
    QCoro::Task<std::vector<core::WorkspaceInvitationData>> fetchWorkspaceInvitations(
        std::optional<std::string> workspaceID);
    QCoro::Task<void> sendWorkspaceInvitations(std::string workspaceID, std::string invitationID,
                                               std::string memberID, std::string url,
                                               std::vector<std::string> sendTo);
    QCoro::Task<void> updateWorkspace(std::optional<std::string> workspaceID, std::optional<std::string> name,
                                      std::optional<std::string> logo);
    QCoro::Task<void> updateWorkspacePublishingError(std::optional<std::string> workspaceID,
                                                     std::optional<std::string> name,
                                                     std::optional<std::string> logo);

    // ----- Push registration (needs a device token, which this desktop never has) -----
    QCoro::Task<void> registerAPNs(std::map<std::string, WorkspacePushInfo> workspaceEnableStates, bool isSandbox);
    QCoro::Task<void> registerAPNsPublishingError(std::map<std::string, WorkspacePushInfo> workspaceEnableStates,
                                                  bool isSandbox);
    QCoro::Task<void> updateAPNs(std::string workspaceID, NuvloAPNsHelper::WorkspaceEnableState enableStates,
                                 bool isSandbox);
    QCoro::Task<void> updateAPNsPublishingError(std::string workspaceID,
                                                NuvloAPNsHelper::WorkspaceEnableState enableStates, bool isSandbox);
    // Failures are published.
    QCoro::Task<void> logoutAPNs(bool isSandbox);
    QCoro::Task<void> finishRemovingStoredSignIn(QCoro::Task<void> removal, std::uint64_t generation);
    QCoro::Task<void> muteWorkspace(std::string workspaceID);
    QCoro::Task<void> unmuteWorkspace(std::string workspaceID);

    // ----- Realtime -----
    // Applies the change events the websocket delivered.
    void handleChangeNotify(const std::vector<socketsupport::ChangeNotifyData>& changes);

    // True for an application ID of a sandbox (debug) build: one that contains "Debug".
    static bool isSandboxApplication(std::string_view applicationID);

private:
    void installObservers();
    void onUserInfoChanged(const UserInfoState& value);
    void onCurrentGroupIDChanged(const std::optional<std::string>& groupID);
    void onCurrentGroupViewIDChanged(const std::optional<std::string>& viewID);
    void onErrorChanged(const std::optional<NuvloStoreError>& value);
    void prepareViewListsOfGroups();
    void logoutOnUnauthorized();
    void handleSocketMessage(const socketsupport::IncomingMessageType& message);
    void connectWorkspaceSocket(const std::string& token, const std::string& userID);
    void closeWorkspaceSocket();

    // Publishes the failure in `error`, unless it belongs to an earlier generation.
    void publish(const std::exception_ptr& failure, std::uint64_t generation);
    // Throws "Canceled by user." when the store was reset since `generation`.
    void ensureCurrent(std::uint64_t generation) const;
    // Runs the task to its end without anyone awaiting it; failures are dropped.
    void startTask(QCoro::Task<void> task);
    // Queues the work on the main thread's event loop.
    void queueOnMain(std::function<void()> work);

    // Replaces (or drops) a group in both lists of its workspace's entry, keeping the entry's case.
    void editWorkspaceGroups(const std::string& workspaceID,
                             const std::function<void(core::WorkspaceGroupsData&)>& change);
    const core::UserInfo* signedInUser() const;
    std::string resolvedWorkspaceID(const std::optional<std::string>& workspaceID) const;
    struct GroupInWorkspace;
    GroupInWorkspace findGroup(const std::optional<std::string>& groupID) const;

    NuvloWebRepository webRepositoryClient_;
    std::shared_ptr<NuvloAuthMiddleware> authMiddleware_;
    Settings settings_;
    platform::UserDefaults& userDefaults_;
    runtime::Clock& clock_;
    std::shared_ptr<spdlog::logger> logger_;
    std::unique_ptr<NuvloAIAgentSocketClient> aiAgentSocket_;
    std::unique_ptr<NuvloAPNsHelper> apnsHelper_;
    std::unique_ptr<NuvloWebSocket> socket_;
    std::unique_ptr<QObject> context_;  // receives queued work; gone with the store
    std::vector<runtime::Subscription> observers_;
    std::uint64_t generation_ = 0;
    int runningTasks_ = 0;
};

}  // namespace nuvlo::store
