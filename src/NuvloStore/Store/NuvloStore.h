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
#include <string_view>
#include <variant>
#include <vector>

#include <boost/json/fwd.hpp>

#include "NuvloCore/Workspace/AnyQueryStreamable.h"
#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/FieldOptions.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloCore/Workspace/ReactionData.h"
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
struct CommentChangeEvent;
struct IncomingMessageType;
struct NuvloChangeEvent;
struct ThreadsUnreadCountUpdatedEventData;
}  // namespace nuvlo::socketsupport

namespace nuvlo::store {

class NuvloAIAgentSocketClient;
struct UpdateMessage;
using IncomingAIEvent = std::variant<UpdateMessage>;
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
    // The owner destroys the store once hasRunningTasks() is false (the tasks refer to it).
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

    // ----- AI assistant (one conversation per agent configuration) -----
    using AIMessage = core::AIAgentConversationSession::Message;
    using AIConversationType = core::AIAgentConversationSession::ConversationType;
    static constexpr std::size_t kAIMessagePageSize = 50;
    // The tool configuration executeToolConfig runs.
    static constexpr std::string_view kToolConfigID = "5f0c3a9e8b7d4e21a6c0f19d3b2e8a47";

    // Connects the AI agent socket with the signed-in user's token, unless it is connected
    // already and `force` is off. Without a user or token it does nothing.
    void connectAIAgentSocket(bool force, bool log);
    // Replaces aiAgentState.agents; failures published.
    QCoro::Task<void> loadAIAgents();
    // Opens a conversation for the agent configuration. The previous conversation ID stays in
    // place until the new one exists, so a message sent meanwhile still has a destination; a
    // failed start leaves the agent configuration without one.
    QCoro::Task<void> startAIConversation(std::string workspaceID, std::string memberID, std::string agentConfigID,
                                          std::vector<core::GroupData> groups);
    QCoro::Task<void> startAIConversationPublishingError(std::string workspaceID, std::string memberID,
                                                         std::string agentConfigID, std::vector<core::GroupData> groups);
    // Pages of kAIMessagePageSize messages: refresh (the newest page, merged with what arrived
    // while it ran) or older (before the given date, else before the oldest held message).
    QCoro::Task<void> loadAIConversationMessages(std::string agentConfigID, LoadMoreOption option, bool silent);
    QCoro::Task<void> loadAIConversationMessagesPublishingError(std::string agentConfigID, LoadMoreOption option,
                                                                bool silent);
    // Stores the message in the agent configuration's conversation and sends it; returns the
    // acknowledgement's result as `Result`. A message that cannot be sent is marked `error`.
    // Defined in NuvloStoreSendAIMessage.h.
    template <class Result>
    QCoro::Task<Result> sendAIMessage(AIMessage message, std::string agentConfigID, AIConversationType conversationType,
                                      std::string workspaceID, std::string groupID, std::string memberID,
                                      bool isTeamGroup);
    // Applies every message of an event of the AI agent socket.
    QCoro::Task<void> handleAIAgentEvent(IncomingAIEvent event);
    // Upserts a message into the conversation it names; an update of a held message fires
    // updateMessagePublisher, throttled per message.
    void applyAIMessageUpdate(const AIMessage& message);
    void markAIMessageFailed(const std::string& agentConfigID, const std::string& messageID);
    // Empties the conversation here and on the service; a failure restores it and is published.
    QCoro::Task<void> clearAIConversation(std::string agentConfigID);
    // The tool's reply; a failure is published and gives an empty text.
    QCoro::Task<std::string> executeToolConfig(std::string toolInput);
    // Formats an "until" cursor as the AI agent service reads it: "yyyy-MM-dd'T'HH:mm:ss.SSSSSSZ", GMT.
    static std::string aiCursorText(runtime::Date date);

    // ----- Filing posts into the caches and the view sections -----
    // Names the section a view files a new post into when no neighbour is given (nullopt: the
    // sections the post's group-by value names, as the view's query would list it).
    using SectionKeyOfView = std::function<std::optional<std::string>(const std::string& viewID)>;
    // The first section (in key order) whose carried items hold the post ID, or null.
    static const ViewSections::value_type* firstSection(const ViewSections& sections, const std::string& nuvloID);
    // Caches a post of a fetched page and, when it carries comments, replaces its comment list.
    void storeNuvlo(const core::NuvloData& nuvlo);
    // Caches a new or re-filed post, gives it its inline comment list, and lists its ID in every
    // view of its group (after `afterNuvloID`, else at the front of the section `sectionKey` names
    // or of the sections its group-by value names) and at the front of its workspace's list.
    // Creates no list.
    void insertNuvlo(const core::NuvloData& nuvlo, const std::optional<std::string>& afterNuvloID,
                     const SectionKeyOfView& sectionKey = {});
    void placeNuvloID(const core::NuvloData& nuvlo, const core::ViewInfo& view,
                      const std::optional<std::string>& afterNuvloID, const SectionKeyOfView& sectionKey = {});
    // In every workspace list: the old ID gives way to the new one (listed once), or goes
    // without one.
    void replaceInWorkspaceLists(const std::string& oldID, const std::optional<std::string>& newID);
    // Swaps the first occurrence of the old post's ID in the view for the new post's ID.
    void replaceNuvloID(const core::NuvloData& oldNuvlo, const core::NuvloData& newNuvlo, const core::ViewInfo& view);
    // Drops the first occurrence of the ID from the first section of the view that holds it.
    void removeNuvloID(const std::string& nuvloID, const core::ViewInfo& view);

    // ----- Post changes -----
    // Copies a cached post into a group through the service. A local copy (under a temporary
    // ID) is listed in the target group's views at once and takes the service's ID when the
    // request succeeds; a failed request removes it and is thrown.
    QCoro::Task<void> copyNuvlo(std::string nuvloID, std::string toGroupID, std::optional<std::string> afterNuvloID);
    QCoro::Task<void> copyNuvloPublishingError(std::string nuvloID, std::string toGroupID,
                                               std::optional<std::string> afterNuvloID);
    // A copy into the post's own group.
    QCoro::Task<void> duplicateNuvlo(std::string nuvloID);
    QCoro::Task<void> duplicateNuvloPublishingError(std::string nuvloID);
    // Records that the signed-in member viewed the post; the cache changes first and is rolled
    // back when the request fails.
    QCoro::Task<void> addNuvloLastView(std::string nuvloID);
    QCoro::Task<void> addNuvloLastViewPublishingError(std::string nuvloID);
    // Change primitives; none fails. Without a group the cached post's group is used, and
    // without a loaded group only the cache changes.
    void replaceNuvlo(const core::NuvloData& oldNuvlo, const core::NuvloData& newNuvlo,
                      const std::optional<core::GroupData>& group);
    void removeNuvlo(const std::string& nuvloID, const std::optional<core::GroupData>& group);
    // Files a cached post again under its group (after it moved on the service).
    void moveNuvlo(const std::string& nuvloID);
    void markNuvloViewed(const std::string& memberID, const std::string& nuvloID);
    void unmarkNuvloViewed(const std::string& memberID, const std::string& nuvloID);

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

    // ===== Post lists, posts, comments, threads, direct messages, pins, reactions, stars =====
    // Loaders that take a LoadMoreOption: a list's entry is marked loading only when it exists
    // and `silent` is false; a missing entry is created by its first page. Whatever ends a load
    // (a page, a failure, a cancellation, a request that needs no sending) leaves no entry in
    // the loading state.

    // View sections. Older pages follow the section's own cursor; newer pages are fetched page
    // after page, each sorted newest first, into the section asked for, until a page brings
    // nothing new.
    QCoro::Task<void> loadViewNuvlos(std::string viewID, std::string sectionKey, LoadMoreOption option, bool silent);
    QCoro::Task<void> fetchViewNuvlos(std::string viewID, std::string sectionKey, std::optional<runtime::Date> until,
                                      bool silent, bool refresh);
    QCoro::Task<void> fetchNewerViewNuvlos(std::string viewID, std::string sectionKey,
                                           std::optional<core::NextQuery> query);
    void fileOlderViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                             const std::string& sectionKey, bool keepLast);
    void fileNewerViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                             const std::string& sectionKey);
    void replaceViewNuvlos(const QueryPage<core::NuvloData>& page, const std::string& viewID,
                           const std::string& sectionKey);

    // Workspace post lists, single posts, new posts.
    QCoro::Task<void> fetchWorkspaceNuvlos(std::string workspaceID, LoadMoreOption option, bool silent);
    QCoro::Task<void> loadWorkspaceNuvlos(std::string workspaceID, LoadMoreOption option, bool silent);
    QCoro::Task<core::NuvloData> fetchNuvlo(std::string workspaceID, std::string nuvloID);
    QCoro::Task<core::NuvloData> createPost(std::optional<std::string> workspaceID, std::string groupID,
                                            std::vector<core::NuvloBlock> blocks,
                                            std::vector<std::string> mentionedMemberIDs,
                                            std::vector<std::string> referNuvloIDs, std::vector<std::string> medias,
                                            std::vector<std::string> files);

    // View statistics; a grouped view's sections are rebuilt from them.
    QCoro::Task<void> fetchViewNuvlosStat(std::string viewID, bool silent);
    QCoro::Task<void> loadViewNuvlosStat(std::string viewID, bool silent);

    // Comment lists (newest first) and single-comment filing.
    enum class CommentMerge { append, prepend };
    QCoro::Task<void> loadNuvloComments(std::string nuvloID, LoadMoreOption option, bool silent);
    void fileCommentPage(const Page<core::CommentData>& page, const std::string& nuvloID, CommentMerge merge);
    void replaceCommentList(const Page<core::CommentData>& page, const std::string& nuvloID);
    // Counts the post's normal comments of its list into its commentCounts.
    void recountComments(const std::string& nuvloID);
    void insertComment(const core::CommentData& comment, const std::string& nuvloID);
    void removeComment(const std::string& commentID, const std::string& nuvloID);

    // Comment creation and read state: the store changes first and is set back on a refusal.
    QCoro::Task<void> createNuvloComment(std::string nuvloID, std::vector<core::NuvloBlock> blocks,
                                         std::vector<std::string> mentionedMemberIDs,
                                         std::optional<std::string> quoteCommentID);
    QCoro::Task<void> createNuvloCommentPublishingError(std::string nuvloID, std::vector<core::NuvloBlock> blocks,
                                                        std::vector<std::string> mentionedMemberIDs,
                                                        std::optional<std::string> quoteCommentID);
    void replaceLocalComment(const core::CommentData& local, const core::CommentData& stored,
                             const std::string& nuvloID);
    QCoro::Task<void> ackNuvloComments(std::string nuvloID);
    QCoro::Task<void> ackNuvloCommentsPublishingError(std::string nuvloID);

    // Threads: most recently updated first.
    QCoro::Task<void> loadWorkspaceThreads(std::string workspaceID, LoadMoreOption option, bool silent);
    QCoro::Task<std::int64_t> fetchThreadsUnreadCount(std::string workspaceID);
    QCoro::Task<void> loadThreadsUnreadCount(std::string workspaceID);
    QCoro::Task<void> loadWorkspacesThreadsUnreadCount();
    void sortWorkspaceThreads(const std::string& workspaceID);
    void resolveWorkspaceThreads(const std::map<std::string, Loadable<Page<std::string>>>& lists,
                                 std::map<std::string, Loadable<Page<core::NuvloData>>>& into) const;
    bool isThreadNewer(const std::string& a, const std::string& b) const;
    void resetWorkspaceThreads(const std::string& workspaceID);

    // Direct messages: each page replaces the workspace's conversation list.
    QCoro::Task<Page<core::NuvloData>> fetchDirectMessages(std::string workspaceID, LoadMoreOption option,
                                                           bool silent);
    QCoro::Task<void> loadDirectMessages(std::string workspaceID, LoadMoreOption option, bool silent);
    // Sent as the signed-in member of the workspace; `memberID` is not trusted for that.
    QCoro::Task<core::NuvloData> createDirectMessage(std::string workspaceID, std::string memberID,
                                                     std::string targetMemberID);
    QCoro::Task<void> loadDirectMessagesUnreadCount(std::string workspaceID);
    std::vector<std::map<std::string, Loadable<Page<core::NuvloData>>>> resolveDirectMessageLists(
        const std::map<std::string, Loadable<Page<std::string>>>& lists) const;

    // Pins: per group, highest rank first.
    QCoro::Task<void> fetchGroupPinNuvlos(std::string workspaceID, std::string groupID);
    QCoro::Task<void> loadGroupPinNuvlos(std::optional<std::string> workspaceID, std::string groupID);
    QCoro::Task<void> loadCurrentGroupPinNuvlos();
    QCoro::Task<std::string> pinNuvlo(std::string nuvloID);
    QCoro::Task<void> pinNuvloPublishingError(std::string nuvloID);
    QCoro::Task<std::string> unpinNuvlo(std::string nuvloID);
    QCoro::Task<void> unpinNuvloPublishingError(std::string nuvloID);
    void insertPinnedNuvlo(const core::NuvloData& nuvlo, const std::string& groupID,
                           const std::optional<std::string>& afterNuvloID);

    // Reactions of cached posts. Only the signed-in member's own reaction can be deleted.
    QCoro::Task<void> createReaction(std::string nuvloID, std::string reactionCode);
    QCoro::Task<void> createReactionPublishingError(std::string nuvloID, std::string reactionCode);
    QCoro::Task<void> deleteReaction(std::string nuvloID, core::ReactionData reaction);
    QCoro::Task<void> deleteReactionPublishingError(std::string nuvloID, core::ReactionData reaction);
    void addReaction(const core::ReactionData& reaction, const std::string& nuvloID,
                     std::optional<std::size_t> index = std::nullopt);
    void replaceReaction(const core::ReactionData& old, const core::ReactionData& replacement,
                         const std::string& nuvloID);
    // Removes every reaction with the ID; the index of the first. Throws invalidReactionID.
    std::size_t removeReaction(const std::string& reactionID, const std::string& nuvloID);

    // Stars.
    QCoro::Task<void> loadStarredNuvlos(std::string workspaceID, std::string memberID);
    QCoro::Task<void> starNuvlo(std::string nuvloID);
    QCoro::Task<void> starNuvloPublishingError(std::string nuvloID);
    QCoro::Task<void> unstarNuvlo(std::string nuvloID);
    QCoro::Task<void> unstarNuvloPublishingError(std::string nuvloID);
    // ===== end of post lists ... stars =====

    // ----- Realtime -----
    // Applies the change events the websocket delivered, one after the other.
    void handleChangeNotify(const std::vector<socketsupport::ChangeNotifyData>& changes);
    void handleNuvloChangeEvent(const socketsupport::NuvloChangeEvent& event);
    // Files created comments (once: the session that wrote one already holds it) and removes
    // deleted ones.
    void applyCommentChange(const socketsupport::CommentChangeEvent& event);
    // One subscription for every known workspace, once the user is loaded.
    QCoro::Task<void> subscribeWorkspaces();
    QCoro::Task<void> joinRoom(core::WorkspaceData workspace);
    QCoro::Task<void> leaveRoom(core::WorkspaceData workspace);
    QCoro::Task<void> joinAllWorkspaceRooms();
    QCoro::Task<void> leaveAllWorkspaceRooms();
    // Closes the websocket and opens it again with the token and user it kept, then subscribes
    // and joins every room in tasks of their own.
    void reconnectSocket();
    // Leaves every room, then closes the websocket, in a task of its own.
    void disconnectSocket();
    // For when the network is known to be back (resume from suspend, a network came up): the
    // websocket and the AI agent socket, where their connections are wanted, connect again at
    // once (keeping the subscription, the room and the pending requests).
    void reconnectRealtime();
    // Every incoming websocket event reaches `handler` after the store applied it.
    QCoro::Task<void> setSocketMessageHandler(std::function<void(const socketsupport::IncomingMessageType&)> handler);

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
    // A socket refused the signed-in user's token: signed out as on a 401 of the API.
    void credentialsRefused(std::string_view where);
    void handleSocketMessage(const socketsupport::IncomingMessageType& message);
    void connectWorkspaceSocket(const std::string& token, const std::string& userID);
    void closeWorkspaceSocket();
    template <class Event>
    void applyChangeEvent(const Event& event);
    // The workspace as the workspace list carries it (in any state), or nullopt.
    std::optional<core::WorkspaceData> knownWorkspace(const std::string& workspaceID) const;
    void applyUnreadCount(const socketsupport::ThreadsUnreadCountUpdatedEventData& data, bool directMessages);
    void patchWorkspace(const std::string& workspaceID, const std::map<std::string, core::AnyDictionaryValue>& changes);

    std::optional<core::GroupData> groupOfCachedNuvlo(const std::string& nuvloID) const;
    // The workspace's own member, when the workspace is known.
    bool isSignedInMember(const std::string& workspaceID, const std::string& memberID) const;
    // AI: the conversation ID of the agent configuration, or the store error.
    std::string aiConversationID(const std::string& agentConfigID) const;
    // Replaces the held message with the same ID, else appends; true when one was replaced.
    bool upsertAIMessage(const std::string& agentConfigID, const AIMessage& message);
    QCoro::Task<boost::json::array> sendAIMessageAcknowledgement(AIMessage message, std::string agentConfigID,
                                                                 AIConversationType conversationType,
                                                                 std::string workspaceID, std::string groupID,
                                                                 std::string memberID, bool isTeamGroup);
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
    // Per agent: how many conversation starts were made, and which of them last took effect. An
    // older start never undoes the outcome of a newer one.
    struct ConversationStarts {
        std::uint64_t made = 0;
        std::uint64_t applied = 0;
    };
    std::map<std::string, ConversationStarts> conversationStarts_;
    std::uint64_t userInfoFetches_ = 0;  // counts the loads of the signed-in user
    // What the repository's unauthorised hook reaches the store through; the store leaves it
    // when it goes, so the hook (on any thread, at any time) never reaches a store that is gone.
    struct UnauthorizedRelay;
    std::shared_ptr<UnauthorizedRelay> unauthorizedRelay_;
};

}  // namespace nuvlo::store
