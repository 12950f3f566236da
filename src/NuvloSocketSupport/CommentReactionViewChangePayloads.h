/*
 * Defines the data that comes with comment, reaction and view changes and how it is read from
 * JSON. Each struct pairs its members with their JSON keys in `codingFields`, so a member and its
 * entry there have to be changed together. The aliases at the end join a struct to the event enum
 * of its category and to a tag of its own, which keeps the resulting event types distinct even if
 * two of them had the same data. Since each field is required, one missing key fails the decoding
 * of the data.
 */
#pragma once

// The payloads of comment, reaction and view change events, on the pattern of the workspace
// and post payloads: IDs under keys ending in "Id", every field required.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Helpers/EmptyData.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/ReactionData.h"
#include "NuvloSocketSupport/ChangeEvent.h"
#include "NuvloSocketSupport/ChangeEventNames.h"

namespace nuvlo::socketsupport {

// The fullest of the comment payloads: it carries the comment itself as well as its attachments,
// so a new comment can be handled from this data alone.
struct CommentCreatedEventData {
    std::string workspaceID;
    std::string nuvloID;  // the post the comment belongs to
    std::string title;
    core::CommentData commentInfo;
    // Required like the rest, so a comment without files must come with an empty list; leaving out
    // the key is an error and does not mean "none".
    std::vector<std::string> files;
    std::vector<std::string> medias;

    static constexpr auto codingFields() {
        using namespace core::coding;
        // The strings are the service's keys and the pointers are the members they fill. The two
        // spellings differ ("workspaceId" fills `workspaceID`), so renaming a member is harmless
        // while changing a string breaks decoding.
        return std::tuple{required("workspaceId", &CommentCreatedEventData::workspaceID),
                          required("nuvloId", &CommentCreatedEventData::nuvloID),
                          required("title", &CommentCreatedEventData::title),
                          required("commentInfo", &CommentCreatedEventData::commentInfo),
                          required("files", &CommentCreatedEventData::files),
                          required("medias", &CommentCreatedEventData::medias)};
    }
    // Compares member by member, which needs an equality operator on CommentData too; without one
    // this operator would be deleted.
    bool operator==(const CommentCreatedEventData&) const = default;
};

// Has the members of CommentCreatedEventData except `files` and `medias`. It is a separate struct
// because those two are required there, so data without them would not decode as the other type.
struct StatusCommentCreatedEventData {
    std::string workspaceID;
    std::string nuvloID;
    std::string title;
    core::CommentData commentInfo;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &StatusCommentCreatedEventData::workspaceID),
                          required("nuvloId", &StatusCommentCreatedEventData::nuvloID),
                          required("title", &StatusCommentCreatedEventData::title),
                          required("commentInfo", &StatusCommentCreatedEventData::commentInfo)};
    }
    bool operator==(const StatusCommentCreatedEventData&) const = default;
};

// Carries IDs only and nothing of the comment's content, so whoever handles the deletion has to
// find the comment by `commentID`.
struct CommentDeletedEventData {
    std::string workspaceID;
    std::string nuvloID;
    std::string commentID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &CommentDeletedEventData::workspaceID),
                          required("nuvloId", &CommentDeletedEventData::nuvloID),
                          required("commentId", &CommentDeletedEventData::commentID)};
    }
    bool operator==(const CommentDeletedEventData&) const = default;
};

// Unread threads, and (under the direct-message event name) unread direct messages.
struct ThreadsUnreadCountUpdatedEventData {
    std::string workspaceID;
    std::string memberID;
    // The default is only a starting value for an object not yet filled. The key is required, so
    // after a successful decode the value is the one that was sent.
    bool broadcastToMember = false;
    // Under the direct-message event name the count of messages arrives in this same member and
    // under the same key, so the number cannot be interpreted without the event. It is signed, and
    // no range is checked here.
    std::int64_t threadsUnreadCount = 0;

    static constexpr auto codingFields() {
        using namespace core::coding;
        // Both event names use these four keys; a key of its own for direct messages would need a
        // separate struct, as none of these is optional.
        return std::tuple{required("workspaceId", &ThreadsUnreadCountUpdatedEventData::workspaceID),
                          required("memberId", &ThreadsUnreadCountUpdatedEventData::memberID),
                          required("broadcastToMember", &ThreadsUnreadCountUpdatedEventData::broadcastToMember),
                          required("threadsUnreadCount", &ThreadsUnreadCountUpdatedEventData::threadsUnreadCount)};
    }
    bool operator==(const ThreadsUnreadCountUpdatedEventData&) const = default;
};

// For a reaction to the post itself; there is no comment ID here, and a reaction to a comment has
// its own struct below.
struct ReactionCreatedEventData {
    core::ReactionData reactionInfo;
    std::string title;
    std::string nuvloID;
    // Among the reaction payloads only this one has the member, so code that handles all four
    // kinds cannot count on it.
    std::string triggerMemberID;
    std::string workspaceID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("reactionInfo", &ReactionCreatedEventData::reactionInfo),
                          required("title", &ReactionCreatedEventData::title),
                          required("nuvloId", &ReactionCreatedEventData::nuvloID),
                          required("triggerMemberId", &ReactionCreatedEventData::triggerMemberID),
                          required("workspaceId", &ReactionCreatedEventData::workspaceID)};
    }
    bool operator==(const ReactionCreatedEventData&) const = default;
};

// The reaction is named by its ID alone. Its details came with the creation, in `reactionInfo`,
// and are not repeated here.
struct ReactionDeletedEventData {
    std::string workspaceID;
    std::string nuvloID;
    std::string reactionID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &ReactionDeletedEventData::workspaceID),
                          required("nuvloId", &ReactionDeletedEventData::nuvloID),
                          required("reactionId", &ReactionDeletedEventData::reactionID)};
    }
    bool operator==(const ReactionDeletedEventData&) const = default;
};

// Differs from ReactionCreatedEventData in two members: it has `commentID` and lacks
// `triggerMemberID`. Neither struct can stand in for the other, since each requires a key that the
// other does not list.
struct CommentReactionCreatedEventData {
    core::ReactionData reactionInfo;
    std::string title;
    std::string nuvloID;
    // The comment reacted to; `nuvloID` is still required beside it.
    std::string commentID;
    std::string workspaceID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("reactionInfo", &CommentReactionCreatedEventData::reactionInfo),
                          required("title", &CommentReactionCreatedEventData::title),
                          required("nuvloId", &CommentReactionCreatedEventData::nuvloID),
                          required("commentId", &CommentReactionCreatedEventData::commentID),
                          required("workspaceId", &CommentReactionCreatedEventData::workspaceID)};
    }
    bool operator==(const CommentReactionCreatedEventData&) const = default;
};

// ReactionDeletedEventData with the comment's ID added; all four IDs must be present.
struct CommentReactionDeletedEventData {
    std::string workspaceID;
    std::string nuvloID;
    std::string commentID;
    std::string reactionID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        // Members are matched by key, so the order of this list need not follow the order in the
        // JSON object.
        return std::tuple{required("workspaceId", &CommentReactionDeletedEventData::workspaceID),
                          required("nuvloId", &CommentReactionDeletedEventData::nuvloID),
                          required("commentId", &CommentReactionDeletedEventData::commentID),
                          required("reactionId", &CommentReactionDeletedEventData::reactionID)};
    }
    bool operator==(const CommentReactionDeletedEventData&) const = default;
};

using CommentCreatedEvent = ChangeEvent<CommentEventType, CommentCreatedEventData, struct CommentCreatedTag>;
using CommentDeletedEvent = ChangeEvent<CommentEventType, CommentDeletedEventData, struct CommentDeletedTag>;
using StatusCommentCreatedEvent =
    ChangeEvent<CommentEventType, StatusCommentCreatedEventData, struct StatusCommentCreatedTag>;
using ThreadsUnreadCountUpdatedEvent =
    ChangeEvent<CommentEventType, ThreadsUnreadCountUpdatedEventData, struct ThreadsUnreadCountUpdatedTag>;
using ReactionCreatedEvent = ChangeEvent<ReactionEventType, ReactionCreatedEventData, struct ReactionCreatedTag>;
using ReactionDeletedEvent = ChangeEvent<ReactionEventType, ReactionDeletedEventData, struct ReactionDeletedTag>;
using CommentReactionCreatedEvent =
    ChangeEvent<ReactionEventType, CommentReactionCreatedEventData, struct CommentReactionCreatedTag>;
using CommentReactionDeletedEvent =
    ChangeEvent<ReactionEventType, CommentReactionDeletedEventData, struct CommentReactionDeletedTag>;
// Its data has no fields: whatever stands under "eventData" (null included) is accepted.
using GroupFieldUpdatedEvent = ChangeEvent<ViewEventType, core::EmptyData, struct GroupFieldUpdatedTag>;

}  // namespace nuvlo::socketsupport
