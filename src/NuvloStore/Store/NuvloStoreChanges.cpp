// Applying the workspace websocket's change events. Events only change state the store already
// holds: a workspace, post or count of a workspace the store does not know is never created by
// an event. Events that concern one member (stars) are applied only when that member is the
// signed-in member of the event's workspace, since the service also tells other members' clients.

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
                           const auto& data = count->eventData;
                           if (!knownWorkspace(data.workspaceID)) {
                               logger_->debug("threads unread count of an unknown workspace dropped");
                               return;
                           }
                           workspacesThreadsUnreadCount.modify(
                               [&](auto& counts) { counts.insert_or_assign(data.workspaceID, data.threadsUnreadCount); });
                       } else {
                           // Comment filing arrives with the comment lists.
                           logger_->debug("comment change not applied");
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

void NuvloStore::handleNuvloChangeEvent(const socketsupport::NuvloChangeEvent& event) {
    using namespace socketsupport;
    const auto setStarred = [&](const NuvloStarEventData& data, bool starred) {
        if (!nuvlos.get().contains(data.nuvloID)) return;
        const auto workspace = knownWorkspace(data.workspaceID);
        if (!workspace || workspace->userMemberInfo.memberID != data.memberID) return;  // another member's star
        nuvlos.modify([&](auto& all) { all.at(data.nuvloID).hasStarred = starred; });
    };
    std::visit(Overloaded{
                   [&](const NuvloStarredEvent& starred) { setStarred(starred.eventData, true); },
                   [&](const NuvloUnstarredEvent& unstarred) { setStarred(unstarred.eventData, false); },
                   [](const NuvloCreatedEvent&) {},  // a new post is fetched by the list that shows it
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
