// Reactions of the signed-in member on cached posts.

#include <algorithm>

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/LocalIDs.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;
using core::ReactionData;

// Shows the reaction at once under a local ID, then sends it. The answer takes the local one's
// place; a failure takes it out again and is rethrown.
QCoro::Task<void> NuvloStore::createReaction(std::string nuvloID, std::string reactionCode) {
    const auto generation = generation_;
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    // Copied out before the list changes and the request is awaited, because the post iterator
    // must not be used after either.
    const auto workspace = getWorkspaceOfGroup(post->second.groupInfo.groupID);

    // This object is also the key for the later swap: replaceReaction looks for a reaction equal
    // to it, so it must not change once added.
    ReactionData local;
    local.reactionID = detail::newLocalID();
    local.code = reactionCode;
    local.createAt = clock_.currentDate();
    local.updateAt = clock_.currentDate();
    local.reactionAuthor = workspace.userMemberInfo;
    addReaction(local, nuvloID);

    const API endpoint = API::CreateNuvloReaction{workspace.workspaceID, nuvloID,
                                                  CreateReactionPayload{workspace.userMemberInfo.memberID, reactionCode}};
    std::exception_ptr failure;
    try {
        const auto created = co_await detail::send<ReactionData>(webRepositoryClient_, endpoint);
        // If the store was reset meanwhile, the answer belongs to the old session. The throw lands
        // in the catch below, where the changed generation also skips the rollback.
        ensureCurrent(generation);
        replaceReaction(local, created, nuvloID);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The rollback goes by the local ID and not by a position, since the list may have changed
    // during the request. After a reset the caches belong to a new session and are left alone.
    if (generation == generation_) {
        try {
            removeReaction(local.reactionID, nuvloID);
        } catch (const NuvloStoreError&) {
            // The local reaction went with a newer copy of the post; nothing to take back.
        }
    }
    std::rethrow_exception(failure);
}

// Passes a failure of createReaction to publish instead of the caller; the rollback has already
// run by then.
QCoro::Task<void> NuvloStore::createReactionPublishingError(std::string nuvloID, std::string reactionCode) {
    const auto generation = generation_;
    try {
        auto creating = createReaction(nuvloID, reactionCode);
        co_await std::move(creating);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Takes the reaction out of the list first and then asks the service. The post, the author and the
// reaction's presence in the list are checked before anything is sent.
QCoro::Task<void> NuvloStore::deleteReaction(std::string nuvloID, ReactionData reaction) {
    const auto generation = generation_;
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    const auto workspace = getWorkspaceOfGroup(post->second.groupInfo.groupID);
    // Only one's own reaction can be taken away; the service refuses others, and the list must
    // not show a reaction gone that is not.
    if (reaction.reactionAuthor.memberID != workspace.userMemberInfo.memberID) {
        throw NuvloStoreError::invalidMemberID(reaction.reactionAuthor.memberID);
    }
    // Throws when the reaction is not in the list, so no request goes out for it. The index is
    // kept to restore the old place if the delete fails.
    const std::size_t index = removeReaction(reaction.reactionID, nuvloID);

    const API endpoint = API::DeleteNuvloReaction{workspace.workspaceID, nuvloID, reaction.reactionID,
                                                  MemberOnlyPayload{workspace.userMemberInfo.memberID}};
    std::exception_ptr failure;
    try {
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A refused delete puts the reaction back and is reported to the caller like any failure.
    if (generation == generation_) {
        // Searched again because the post may have been dropped or replaced during the request.
        // The index is cut to the present length: a reaction taken from index 3 goes to index 1 if
        // just one reaction is left.
        const auto current = nuvlos.get().find(nuvloID);
        if (current != nuvlos.get().end()) {
            addReaction(reaction, nuvloID, std::min(index, current->second.reactionInfo.size()));
        }
    }
    std::rethrow_exception(failure);
}

// Like createReactionPublishingError, this turns a throw into a published error, after the
// reaction has been put back.
QCoro::Task<void> NuvloStore::deleteReactionPublishingError(std::string nuvloID, ReactionData reaction) {
    const auto generation = generation_;
    try {
        auto deleting = deleteReaction(nuvloID, reaction);
        co_await std::move(deleting);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Inserts at the index, or at the end without one. An uncached post is passed over silently, and a
// reaction equal to one in the list is not added twice, which keeps a rollback from doubling an
// entry that has come back by itself.
void NuvloStore::addReaction(const ReactionData& reaction, const std::string& nuvloID,
                             std::optional<std::size_t> index) {
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end()) return;
    const auto& reactions = post->second.reactionInfo;
    if (std::find(reactions.begin(), reactions.end(), reaction) != reactions.end()) return;
    nuvlos.modify([&](auto& all) {
        auto& list = all.at(nuvloID).reactionInfo;
        // An index past the end means the end: index 5 in a list of 2 inserts at 2.
        const auto at = index ? std::min(*index, list.size()) : list.size();
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), reaction);
    });
}

// Finds the old reaction by equality of the whole value, not by ID as removeReaction does, and
// keeps its position. If the post or the old reaction is gone, the replacement is dropped and
// nothing changes.
void NuvloStore::replaceReaction(const ReactionData& old, const ReactionData& replacement,
                                 const std::string& nuvloID) {
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end()) return;
    const auto& reactions = post->second.reactionInfo;
    const auto found = std::find(reactions.begin(), reactions.end(), old);
    if (found == reactions.end()) return;
    // The iterator belongs to the read-only view of the list, so the position is carried into the
    // modify callback as a number.
    const auto index = found - reactions.begin();
    nuvlos.modify([&](auto& all) { all.at(nuvloID).reactionInfo[static_cast<std::size_t>(index)] = replacement; });
}

// Returns the position the reaction had before removal, for deleteReaction to restore. Unlike
// addReaction and replaceReaction it throws when the post or the reaction is missing;
// createReaction swallows that during its rollback.
std::size_t NuvloStore::removeReaction(const std::string& reactionID, const std::string& nuvloID) {
    const auto post = nuvlos.get().find(nuvloID);
    if (post == nuvlos.get().end()) throw NuvloStoreError::invalidReactionID(reactionID);
    const auto& reactions = post->second.reactionInfo;
    const auto found = std::find_if(reactions.begin(), reactions.end(),
                                    [&](const ReactionData& reaction) { return reaction.reactionID == reactionID; });
    if (found == reactions.end()) throw NuvloStoreError::invalidReactionID(reactionID);
    const auto index = static_cast<std::size_t>(found - reactions.begin());
    nuvlos.modify([&](auto& all) {
        // Erases every entry with this ID, while the returned index is that of the first: with
        // matches at 1 and 3, both go and 1 is returned.
        std::erase_if(all.at(nuvloID).reactionInfo,
                      [&](const ReactionData& reaction) { return reaction.reactionID == reactionID; });
    });
    return index;
}

}  // namespace nuvlo::store
