// A post's comments: pages of the comment list (newest first), single comments filed by the
// realtime events and by comment creation, new comments and the read state of a post's comments.

#include <algorithm>

#include "NuvloRuntime/Clock.h"
#include "NuvloStore/Store/ListLoading.h"
#include "NuvloStore/Store/LocalIDs.h"
#include "NuvloStore/Store/NuvloStore.h"
#include "NuvloStore/Store/StoreRequests.h"

namespace nuvlo::store {

using API = NuvloWebAPI;
using core::CommentData;

namespace {

// Older and refresh loads ask for this many comments at a time.
constexpr std::int64_t kPageLimit = 20;
// A newer load appends nothing at the old end and leaves no stored cursor for a next newer page,
// so it asks for a far larger batch in one go.
constexpr std::int64_t kNewerLimit = 1000;

// Keeps the page's cursor along with the IDs: map changes only the items, so nextTs still tells
// whether older comments remain.
NuvloStore::Page<std::string> idsOf(const NuvloStore::Page<CommentData>& page) {
    return page.map([](const CommentData& comment) { return comment.commentID; });
}

}  // namespace

// Fetches one page and merges it into the post's list according to option.kind. Failures don't
// reach the caller: they are published and settled into the list, or dropped when the load is
// silent or generation_ has changed during the request. An unknown post returns at once without a
// request.
QCoro::Task<void> NuvloStore::loadNuvloComments(std::string nuvloID, LoadMoreOption option, bool silent) {
    const auto generation = generation_;
    if (!nuvlos.get().contains(nuvloID)) co_return;
    // Only a list that already has an entry is marked as loading; a first load leaves the map
    // untouched until its page is filed.
    if (!silent && nuvlosCommentIDs.get().contains(nuvloID)) {
        nuvlosCommentIDs.modify([&](auto& all) { detail::markLoading(all, nuvloID); });
    }
    std::exception_ptr failure;
    try {
        ListQuery query;
        const auto now = clock_.currentDate();
        switch (option.kind) {
            case LoadMoreOption::Kind::older: {
                query.until = now;
                // Continues from the stored list's nextTs. Without an entry, without data or
                // without a cursor, the time of this call stands, which asks for the newest page.
                const auto entry = nuvlosCommentIDs.get().find(nuvloID);
                if (entry != nuvlosCommentIDs.get().end() && entry->second.data() && entry->second.data()->nextTs) {
                    query.until = entry->second.data()->nextTs;
                }
                query.limit = kPageLimit;
                query.order = ListOrder::desc;
                break;
            }
            case LoadMoreOption::Kind::newer: {
                // The starting point is the caller's date if given, else the createAt of the
                // newest listed comment, else now. With comments listed at 50, 40 and 30 and no
                // date, the query carries 50.
                query.until = option.date;
                if (!query.until) {
                    // Held in a local because the iterator found below points into it.
                    const auto resolved = nuvlosComments();
                    const auto entry = resolved.find(nuvloID);
                    // The emptiness check must come before front(), which is undefined on an empty
                    // vector.
                    if (entry != resolved.end() && entry->second.data() && !entry->second.data()->items.empty()) {
                        query.until = entry->second.data()->items.front().createAt;
                    }
                }
                if (!query.until) query.until = now;
                query.limit = kNewerLimit;
                query.order = ListOrder::asc;
                break;
            }
            case LoadMoreOption::Kind::refresh:
                query.until = now;
                query.limit = kPageLimit;
                query.order = ListOrder::desc;
                break;
        }
        const auto workspace = getWorkspaceOfNuvlo(nuvloID);
        const API endpoint = API::ListNuvloComments{workspace.workspaceID, nuvloID, query};
        auto page = co_await detail::send<Page<CommentData>>(webRepositoryClient_, endpoint);
        // Checked before anything is filed, so an answer to a request from an earlier generation
        // cannot write into the current state.
        ensureCurrent(generation);
        switch (option.kind) {
            case LoadMoreOption::Kind::older: fileCommentPage(page, nuvloID, CommentMerge::append); break;
            case LoadMoreOption::Kind::newer:
                // Asked for oldest first; the list is newest first.
                std::reverse(page.items.begin(), page.items.end());
                // Reversing first matters because prepend keeps the page's own order: an answer of
                // 60, 70 put before 50, 40 has to read 70, 60, 50, 40.
                fileCommentPage(page, nuvloID, CommentMerge::prepend);
                break;
            case LoadMoreOption::Kind::refresh: replaceCommentList(page, nuvloID); break;
        }
        co_return;
    } catch (...) {
        // The failure is only kept here; the checks on generation and silent after the handler
        // decide whether it is reported at all.
        failure = std::current_exception();
    }
    if (generation != generation_) co_return;
    // A silent load never marked the list as loading, so there is no loading state to settle and
    // nothing to show.
    if (silent) co_return;
    publish(failure, generation);
    nuvlosCommentIDs.modify([&](auto& all) { detail::settleFailure(all, nuvloID, failure); });
}

// Files an older or newer page. The comments go into the cache before their IDs go into the list,
// so a listed ID can be resolved as soon as it appears, and the recount comes last because it
// reads both.
void NuvloStore::fileCommentPage(const Page<CommentData>& page, const std::string& nuvloID, CommentMerge merge) {
    comments.modify([&](auto& all) {
        for (const auto& comment : page.items) all.insert_or_assign(comment.commentID, comment);
    });
    const auto ids = idsOf(page);
    nuvlosCommentIDs.modify([&](auto& all) {
        const auto entry = all.find(nuvloID);
        // With no list yet, the page becomes the list, whichever way it was to be merged.
        if (entry == all.end()) {
            all.emplace(nuvloID, Loadable<Page<std::string>>::loaded(ids));
            return;
        }
        const auto& stored = entry->second.data();
        // Three cases: a list with data is merged, a list that is loading without data takes the
        // page as its first data, and a list in another state without data stays as it is.
        if (stored) {
            // The page ends the load: the merged list is loaded, whatever case the load left.
            auto merged = merge == CommentMerge::append ? stored->appending(ids, false) : stored->prepending(ids, false);
            entry->second = Loadable<Page<std::string>>::loaded(std::move(merged));
        } else if (entry->second.state() == orvane::essentials::LoadableState::isLoading) {
            entry->second = Loadable<Page<std::string>>::loaded(ids);
        }
    });
    recountComments(nuvloID);
}

// Files a refresh. The fetched page takes the place of the whole ID list together with its cursor,
// so pages loaded earlier leave the list, while their comments stay in the cache.
void NuvloStore::replaceCommentList(const Page<CommentData>& page, const std::string& nuvloID) {
    comments.modify([&](auto& all) {
        for (const auto& comment : page.items) all.insert_or_assign(comment.commentID, comment);
    });
    nuvlosCommentIDs.modify(
        [&](auto& all) { all.insert_or_assign(nuvloID, Loadable<Page<std::string>>::loaded(idsOf(page))); });
    recountComments(nuvloID);
}

// Brings the post's commentCounts in line with its list after a page has been filed. Only comments
// of type normal count, so the total can be lower than the number of listed items.
void NuvloStore::recountComments(const std::string& nuvloID) {
    if (!nuvlos.get().contains(nuvloID)) return;
    std::int64_t count = 0;
    bool wholeList = true;
    const auto resolved = nuvlosComments();
    const auto entry = resolved.find(nuvloID);
    if (entry != resolved.end() && entry->second.data()) {
        for (const auto& comment : entry->second.data()->items) {
            if (comment.typ == CommentData::CommentType::normal) ++count;
        }
        // A missing nextTs means that no older page remains, so the list is complete.
        wholeList = !entry->second.data()->nextTs;
    }
    // Only the whole list counts the post's comments; pages so far count only what they hold,
    // and the post's own total stands unless they hold more.
    nuvlos.modify([&](auto& all) {
        // For a stored total of 45 and 18 normal comments listed: with a nextTs the total stays at
        // max(45, 18) = 45, without one it becomes 18.
        auto& total = all.at(nuvloID).commentCounts;
        total = wholeList ? count : std::max(total, count);
    });
}

// Files a single comment at its place by time and raises the post's count by one. The list isn't
// searched for the ID and the count rises in any case, so the caller must pass a comment that is
// neither listed nor counted yet.
void NuvloStore::insertComment(const CommentData& comment, const std::string& nuvloID) {
    // Cached first, so that the ID resolves once it is listed.
    comments.modify([&](auto& all) { all.insert_or_assign(comment.commentID, comment); });
    if (nuvlosCommentIDs.get().contains(nuvloID)) {
        const auto& cached = comments.get();
        nuvlosCommentIDs.modify([&](auto& all) {
            all.at(nuvloID).mutateData([&](Page<std::string>& page) {
                // Before the first listed comment that is older; an uncached one counts as oldest.
                const auto at = std::find_if(page.items.begin(), page.items.end(), [&](const std::string& id) {
                    const auto listed = cached.find(id);
                    return listed == cached.end() || listed->second.createAt < comment.createAt;
                });
                // In a list at 50, 30, 10 a comment from 40 goes before 30. One with the same
                // createAt as a listed comment goes behind it, and one older than everything goes
                // to the end.
                page.items.insert(at, comment.commentID);
            });
        });
    }
    // The count rises even when the post's comment list was never loaded, since it belongs to the
    // post and not to the list.
    if (nuvlos.get().contains(nuvloID)) nuvlos.modify([&](auto& all) { ++all.at(nuvloID).commentCounts; });
}

// Reverses insertComment: cache entry, listed ID and count. The count falls by one whether or not
// the ID was found, so call it once for a comment that was counted.
void NuvloStore::removeComment(const std::string& commentID, const std::string& nuvloID) {
    if (comments.get().contains(commentID)) comments.modify([&](auto& all) { all.erase(commentID); });
    if (nuvlosCommentIDs.get().contains(nuvloID)) {
        nuvlosCommentIDs.modify([&](auto& all) {
            all.at(nuvloID).mutateData([&](Page<std::string>& page) {
                const auto found = std::find(page.items.begin(), page.items.end(), commentID);
                // Erasing end() would be undefined, so an ID that isn't listed is passed over.
                if (found != page.items.end()) page.items.erase(found);
            });
        });
    }
    if (nuvlos.get().contains(nuvloID)) nuvlos.modify([&](auto& all) { --all.at(nuvloID).commentCounts; });
}

// ----- Creation and read state -----

QCoro::Task<void> NuvloStore::createNuvloComment(std::string nuvloID, std::vector<core::NuvloBlock> blocks,
                                                 std::vector<std::string> mentionedMemberIDs,
                                                 std::optional<std::string> quoteCommentID) {
    const auto generation = generation_;
    const auto workspace = getWorkspaceOfNuvlo(nuvloID);
    const auto now = clock_.currentDate();

    CommentData local;
    // This ID is the handle by which the copy is later found again, to be swapped on success or
    // removed on failure.
    local.commentID = detail::newLocalID();
    local.typ = CommentData::CommentType::normal;
    // Copied, not moved, because the payload further down still needs the blocks.
    local.blocks = blocks;
    local.hasQuoted = quoteCommentID.has_value();
    local.commentAuthor = workspace.userMemberInfo;
    // Starts as an empty list and stays so if the workspace's members aren't loaded; otherwise it
    // takes the loaded member list as it stands.
    local.mentionedMemberInfo = std::vector<core::MemberData>{};
    if (const auto members = workspacesMembers.get().find(workspace.workspaceID);
        members != workspacesMembers.get().end() && members->second.data()) {
        local.mentionedMemberInfo = members->second.data()->items;
    }
    if (quoteCommentID) {
        // The quoted comment's content can be shown only if that comment is cached. The quote's ID
        // is sent to the server either way, and hasQuoted is set either way.
        if (const auto quoted = comments.get().find(*quoteCommentID); quoted != comments.get().end()) {
            local.quoteCommentInfo = quoted->second.quoteCommentData();
        }
    }
    local.reactionInfo = std::vector<core::ReactionData>{};
    local.createAt = now;
    local.updateAt = now;

    insertComment(local, nuvloID);
    // Kept for the rollback.
    std::optional<runtime::Date> updateAtBefore;
    if (const auto post = nuvlos.get().find(nuvloID); post != nuvlos.get().end()) {
        updateAtBefore = post->second.updateAt;
        nuvlos.modify([&](auto& all) { all.at(nuvloID).updateAt = now; });
    }
    // Runs after updateAt has changed, so the sort works on the new time.
    sortWorkspaceThreads(workspace.workspaceID);

    CreateCommentPayload payload;
    payload.authorMemberID = workspace.userMemberInfo.memberID;
    payload.mentionedMemberIDs = std::move(mentionedMemberIDs);
    payload.blocks = std::move(blocks);
    payload.quoteCommentID = quoteCommentID;
    const API endpoint = API::CreateNuvloComment{workspace.workspaceID, nuvloID, std::move(payload)};
    std::exception_ptr failure;
    try {
        const auto answer = co_await detail::send<CreateCommentResponseData>(webRepositoryClient_, endpoint);
        // Inside the try, so a failed check leads to the same handler as a failed request; the
        // generation test below then skips the rollback.
        ensureCurrent(generation);
        replaceLocalComment(local, answer.comment, nuvloID);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The local copy was filed under the old generation, so nothing is taken back once generation_
    // has moved on. The caller gets the exception in both cases.
    if (generation == generation_) {
        removeComment(local.commentID, nuvloID);
        if (nuvlos.get().contains(nuvloID)) {
            nuvlos.modify([&](auto& all) { all.at(nuvloID).updateAt = updateAtBefore; });
        }
    }
    std::rethrow_exception(failure);
}

// The same creation for callers that don't handle exceptions: the failure goes to publish instead,
// with the generation in which the call began.
QCoro::Task<void> NuvloStore::createNuvloCommentPublishingError(std::string nuvloID,
                                                                std::vector<core::NuvloBlock> blocks,
                                                                std::vector<std::string> mentionedMemberIDs,
                                                                std::optional<std::string> quoteCommentID) {
    const auto generation = generation_;
    try {
        // The rollback has already run inside createNuvloComment by the time its exception arrives
        // here.
        auto creating = createNuvloComment(nuvloID, std::move(blocks), std::move(mentionedMemberIDs), quoteCommentID);
        co_await std::move(creating);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

// Puts the server's comment in place of the local copy without counting it twice. The ID is
// swapped where it stands, so the comment doesn't jump in the list.
void NuvloStore::replaceLocalComment(const CommentData& local, const CommentData& stored, const std::string& nuvloID) {
    comments.modify([&](auto& all) {
        all.erase(local.commentID);
        // Overwrites a copy that an event may have cached under the same ID; the answer's version
        // wins.
        all.insert_or_assign(stored.commentID, stored);
    });
    if (!nuvlosCommentIDs.get().contains(nuvloID)) return;
    bool filedByEvent = false;
    nuvlosCommentIDs.modify([&](auto& all) {
        all.at(nuvloID).mutateData([&](Page<std::string>& page) {
            const auto found = std::find(page.items.begin(), page.items.end(), local.commentID);
            // The local ID may be gone from the list, for instance after a refresh replaced it
            // while the request was running. List and count then stay as they are.
            if (found == page.items.end()) return;
            // The websocket's event for this comment can arrive before the answer and has filed
            // (and counted) it already: the local stand-in goes instead of becoming a second copy.
            filedByEvent = std::find(page.items.begin(), page.items.end(), stored.commentID) != page.items.end();
            if (filedByEvent) {
                // The entry filed by the event stays at its own place; only the local ID goes.
                page.items.erase(found);
            } else {
                *found = stored.commentID;
            }
        });
    });
    // Takes back the extra count: a post with 5 comments goes to 6 with the local copy and to 7
    // with the event, and returns to 6 here.
    if (filedByEvent && nuvlos.get().contains(nuvloID)) {
        nuvlos.modify([&](auto& all) {
            auto& count = all.at(nuvloID).commentCounts;
            // A recount may have changed the total in the meantime, so the guard keeps it from
            // falling below zero.
            if (count > 0) --count;
        });
    }
}

// Marks the post's comments as read up to the newest listed one, before the server confirms it.
// The post must be known and its comment list must have data; otherwise it throws invalidNuvloID
// and changes nothing. If the request fails, the former read state returns and the exception goes
// to the caller.
QCoro::Task<void> NuvloStore::ackNuvloComments(std::string nuvloID) {
    const auto generation = generation_;
    if (!nuvlos.get().contains(nuvloID)) throw NuvloStoreError::invalidNuvloID(nuvloID);
    const auto resolved = nuvlosComments();
    const auto entry = resolved.find(nuvloID);
    if (entry == resolved.end() || !entry->second.data()) throw NuvloStoreError::invalidNuvloID(nuvloID);
    const auto& list = entry->second.data()->items;
    // The list is newest first, so front() is the latest comment. An empty list gives no value,
    // which clears both last-ACK fields below.
    const std::optional<CommentData> first = list.empty() ? std::nullopt : std::optional<CommentData>(list.front());

    // A copy, taken before the change, for the rollback.
    const auto before = nuvlos.get().at(nuvloID).lastViewInfo;
    nuvlos.modify([&](auto& all) {
        auto& view = all.at(nuvloID).lastViewInfo;
        view.unreadCount = 0;
        view.lastACKMessageCreateAt = first ? std::optional<runtime::Date>(first->createAt) : std::nullopt;
        view.lastACKMessageID = first ? std::optional<std::string>(first->commentID) : std::nullopt;
    });
    const auto workspace = getWorkspaceOfNuvlo(nuvloID);
    ACKNuvloCommentsPayload payload{workspace.userMemberInfo.memberID};
    const API endpoint = API::AckNuvloComments{workspace.workspaceID, nuvloID, payload};
    std::exception_ptr failure;
    try {
        // The answer's content isn't used; only success or failure matters.
        co_await detail::send<std::string>(webRepositoryClient_, endpoint);
        ensureCurrent(generation);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The post is looked up again because it may have left the store during the request. Only the
    // three fields set above are restored, so other changes to lastViewInfo survive.
    if (generation == generation_ && nuvlos.get().contains(nuvloID)) {
        nuvlos.modify([&](auto& all) {
            auto& view = all.at(nuvloID).lastViewInfo;
            view.unreadCount = before.unreadCount;
            view.lastACKMessageCreateAt = before.lastACKMessageCreateAt;
            view.lastACKMessageID = before.lastACKMessageID;
        });
    }
    std::rethrow_exception(failure);
}

// Sends the failure to publish instead of the caller, including the invalidNuvloID thrown for a
// post without loaded comments.
QCoro::Task<void> NuvloStore::ackNuvloCommentsPublishingError(std::string nuvloID) {
    const auto generation = generation_;
    try {
        auto acknowledging = ackNuvloComments(nuvloID);
        co_await std::move(acknowledging);
    } catch (...) {
        publish(std::current_exception(), generation);
    }
}

}  // namespace nuvlo::store
