// Applying the workspace websocket's change events. Events only change state the store already
// holds (a new post is filed only into lists that exist): a workspace, post or count of a
// workspace the store does not know is never created by an event. Events that concern one member
// (stars, unread counts) are applied only when that member is the signed-in member of the
// event's workspace, since the service also tells other members' clients. Events never lead to a
// request.

#include <spdlog/spdlog.h>

#include <variant>

#include "NuvloSocketSupport/ChangeNotifyData.h"
#include "NuvloStore/Store/NuvloStore.h"

namespace nuvlo::store {

namespace {

template <class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Clang 14 does not deduce an aggregate's arguments by itself.
template <class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace

std::optional<core::WorkspaceData> NuvloStore::knownWorkspace(const std::string& workspaceID) const {
    const auto& page = allWorkspaces.get().data();
    if (!page) return std::nullopt;
    std::optional<core::WorkspaceData> found;
    // On repeated IDs the later entry is the one that counts.
    for (const auto& workspace : page->items) {
        if (workspace.workspaceID == workspaceID) found = workspace;
    }
    return found;
}

template <class Event>
void NuvloStore::applyChangeEvent(const Event& event) {
    using namespace socketsupport;
    std::visit(Overloaded{
                   [&](const WorkspaceChangeEvent& workspace) {
                       if (const auto* updated = std::get_if<WorkspaceUpdatedEvent>(&workspace.value)) {
                           patchWorkspace(updated->eventData.workspaceID, updated->eventData.workspaceInfo);
                       }
                   },
                   [&](const NuvloChangeEvent& post) { handleNuvloChangeEvent(post); },
                   [&](const CommentChangeEvent& comment) {
                       if (const auto* count = std::get_if<ThreadsUnreadCountUpdatedEvent>(&comment.value)) {
                           applyUnreadCount(count->eventData,
                                            count->event == CommentEventType::dMUnreadCountUpdated);
                       } else {
                           applyCommentChange(comment);
                       }
                   },
                   [](const auto&) {},  // views, reactions, groups and boards are reloaded by their screens
               },
               event.value);
}

void NuvloStore::patchWorkspace(const std::string& workspaceID,
                                const std::map<std::string, core::AnyDictionaryValue>& changes) {
    auto workspace = knownWorkspace(workspaceID);
    if (!workspace) return;
    workspace->patch(changes);
    allWorkspaces.set(allWorkspaces.get().map([&](const Page<core::WorkspaceData>& page) {
        auto patched = page;
        for (auto& item : patched.items) {
            if (item.workspaceID == workspaceID) {
                item = *workspace;
                break;
            }
        }
        return patched;
    }));
}

bool NuvloStore::isSignedInMember(const std::string& workspaceID, const std::string& memberID) const {
    const auto workspace = knownWorkspace(workspaceID);
    return workspace && workspace->userMemberInfo.memberID == memberID;
}

void NuvloStore::applyUnreadCount(const socketsupport::ThreadsUnreadCountUpdatedEventData& data, bool directMessages) {
    // The count is the signed-in member's; a count of another member, or of a workspace this
    // store does not know, is not ours to show.
    if (!isSignedInMember(data.workspaceID, data.memberID)) {
        logger_->debug("unread count of another member or an unknown workspace dropped");
        return;
    }
    // Unread direct messages arrive in the same shape under their own event name.
    auto& counts = directMessages ? workspacesDirectMessagesUnreadCount : workspacesThreadsUnreadCount;
    counts.modify([&](auto& all) { all.insert_or_assign(data.workspaceID, data.threadsUnreadCount); });
}

void NuvloStore::applyCommentChange(const socketsupport::CommentChangeEvent& event) {
    using namespace socketsupport;
    const auto file = [&](const core::CommentData& comment, const std::string& nuvloID) {
        if (comments.get().contains(comment.commentID)) {
            comments.modify([&](auto& all) { all.insert_or_assign(comment.commentID, comment); });
            return;
        }
        insertComment(comment, nuvloID);
    };
    std::visit(Overloaded{
                   [&](const CommentCreatedEvent& created) {
                       file(created.eventData.commentInfo, created.eventData.nuvloID);
                   },
                   [&](const StatusCommentCreatedEvent& created) {
                       file(created.eventData.commentInfo, created.eventData.nuvloID);
                   },
                   [&](const CommentDeletedEvent& deleted) {
                       removeComment(deleted.eventData.commentID, deleted.eventData.nuvloID);
                   },
                   [](const auto&) {},
               },
               event.value);
}

void NuvloStore::handleNuvloChangeEvent(const socketsupport::NuvloChangeEvent& event) {
    using namespace socketsupport;
    const auto cachedPost = [&](const std::string& nuvloID) -> std::optional<core::NuvloData> {
        const auto found = nuvlos.get().find(nuvloID);
        if (found == nuvlos.get().end()) return std::nullopt;
        return found->second;
    };
    const auto setStarred = [&](const NuvloStarEventData& data, bool starred) {
        if (!nuvlos.get().contains(data.nuvloID)) return;
        if (!isSignedInMember(data.workspaceID, data.memberID)) return;  // another member's star
        nuvlos.modify([&](auto& all) { all.at(data.nuvloID).hasStarred = starred; });
    };
    std::visit(Overloaded{
                   [&](const NuvloCreatedEvent& created) {
                       const auto& data = created.eventData;
                       // A post this store already holds (its own, or one seen before) is
                       // listed already; a post of an unknown workspace has nowhere to go.
                       if (nuvlos.get().contains(data.nuvloID) || !knownWorkspace(data.workspaceID)) return;
                       insertNuvlo(data.nuvloInfo, data.afterNuvloID);
                   },
                   [&](const NuvloUpdatedEvent& updated) {
                       const auto& data = updated.eventData;
                       if (const auto old = cachedPost(data.nuvloID)) replaceNuvlo(*old, data.nuvloInfo, std::nullopt);
                   },
                   [&](const NuvloDeletedEvent& deleted) {
                       const auto& data = deleted.eventData;
                       std::optional<core::GroupData> group;
                       const auto all = groups();
                       if (const auto found = all.find(data.receiverID); found != all.end()) group = found->second;
                       removeNuvlo(data.nuvloID, group);
                   },
                   [&](const NuvloMovedEvent& moved) { moveNuvlo(moved.eventData.nuvloID); },
                   [&](const NuvloViewdEvent& viewed) {
                       markNuvloViewed(viewed.eventData.memberID, viewed.eventData.nuvloID);
                   },
                   [&](const NuvloStarredEvent& starred) { setStarred(starred.eventData, true); },
                   [&](const NuvloUnstarredEvent& unstarred) { setStarred(unstarred.eventData, false); },
                   [&](const NuvloPinRankChangedEvent& ranked) {
                       const auto& data = ranked.eventData;
                       if (const auto cached = cachedPost(data.nuvloID)) {
                           insertPinnedNuvlo(*cached, data.channelID, data.afterNuvloID);
                       }
                   },
                   [&](const auto&) { logger_->debug("post change not applied"); },
               },
               event.value);
}

void NuvloStore::handleChangeNotify(const std::vector<socketsupport::ChangeNotifyData>& changes) {
    for (const auto& change : changes) {
        for (const auto& [code, data] : change.codes) applyChangeEvent(data.latestChangeEvent);
    }
}

}  // namespace nuvlo::store
