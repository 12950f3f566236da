#pragma once

// One enumeration per change category; each case carries the payload its event name selects.
// Some event names of a category have no case (decoding them fails), and two categories,
// groups and boards, decode only from an object that carries "created" (which the service never
// sends), so their events always fail to decode.

#include <variant>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloSocketSupport/ChangeEventNames.h"
#include "NuvloSocketSupport/CommentReactionViewChangePayloads.h"
#include "NuvloSocketSupport/WorkspacePostChangePayloads.h"

namespace nuvlo::socketsupport {

struct WorkspaceChangeEvent {
    using WorkspaceUpdatedEvent = socketsupport::WorkspaceUpdatedEvent;
    using MemberCreated = PayloadlessCase<WorkspaceEventType::memberCreated>;
    using MemberLeft = PayloadlessCase<WorkspaceEventType::memberLeft>;
    using MemberSpaceUpdated = PayloadlessCase<WorkspaceEventType::memberSpaceUpdated>;
    using MemberUpdated = PayloadlessCase<WorkspaceEventType::memberUpdated>;
    using MemberRemoved = PayloadlessCase<WorkspaceEventType::memberRemoved>;
    using Dismiss = PayloadlessCase<WorkspaceEventType::workspaceDismissed>;

    // updated, memberCreated, memberLeft, memberSpaceUpdated, memberUpdated, memberRemoved, dismiss
    std::variant<WorkspaceUpdatedEvent, MemberCreated, MemberLeft, MemberSpaceUpdated, MemberUpdated, MemberRemoved,
                 Dismiss>
        value;
    bool operator==(const WorkspaceChangeEvent&) const = default;
};

// The events of posts. "NuvloPinned", "NuvloUnpinned", "NuvloPinRankUpdated" and
// "ChannelNuvloRankChanged" have no case.
struct NuvloChangeEvent {
    using NuvloCreatedEvent = socketsupport::NuvloCreatedEvent;
    using NuvloUpdatedEvent = socketsupport::NuvloUpdatedEvent;
    using NuvloDeletedEvent = socketsupport::NuvloDeletedEvent;
    using NuvloMovedEvent = socketsupport::NuvloMovedEvent;
    using NuvloViewdEvent = socketsupport::NuvloViewdEvent;
    using NuvloPinRankChangedEvent = socketsupport::NuvloPinRankChangedEvent;
    using NuvloStarredEvent = socketsupport::NuvloStarredEvent;
    using NuvloUnstarredEvent = socketsupport::NuvloUnstarredEvent;

    // created, updated, deleted, moved, viewed, pinRankChanged, starred, unstarred
    std::variant<NuvloCreatedEvent, NuvloUpdatedEvent, NuvloDeletedEvent, NuvloMovedEvent, NuvloViewdEvent,
                 NuvloPinRankChangedEvent, NuvloStarredEvent, NuvloUnstarredEvent>
        value;
    bool operator==(const NuvloChangeEvent&) const = default;
};

// "DMUnreadCountUpdated" reads as a threads-unread-count change whose `event` tells it apart.
struct CommentChangeEvent {
    using CommentCreatedEvent = socketsupport::CommentCreatedEvent;
    using CommentDeletedEvent = socketsupport::CommentDeletedEvent;
    using StatusCommentCreatedEvent = socketsupport::StatusCommentCreatedEvent;
    using ThreadsUnreadCountUpdatedEvent = socketsupport::ThreadsUnreadCountUpdatedEvent;

    // created, deleted, statusCommentCreated, threadsUnreadCountUpdated
    std::variant<CommentCreatedEvent, CommentDeletedEvent, StatusCommentCreatedEvent, ThreadsUnreadCountUpdatedEvent>
        value;
    bool operator==(const CommentChangeEvent&) const = default;
};

struct ReactionChangeEvent {
    using ReactionCreatedEvent = socketsupport::ReactionCreatedEvent;
    using ReactionDeletedEvent = socketsupport::ReactionDeletedEvent;
    using CommentReactionCreatedEvent = socketsupport::CommentReactionCreatedEvent;
    using CommentReactionDeletedEvent = socketsupport::CommentReactionDeletedEvent;

    // created, deleted, commentReactionCreated, commentReactionDeleted
    std::variant<ReactionCreatedEvent, ReactionDeletedEvent, CommentReactionCreatedEvent, CommentReactionDeletedEvent>
        value;
    bool operator==(const ReactionChangeEvent&) const = default;
};

// "ChannelViewUpdated" has no case.
struct ViewChangeEvent {
    using GroupFieldUpdatedEvent = socketsupport::GroupFieldUpdatedEvent;

    // fieldUpdated
    std::variant<GroupFieldUpdatedEvent> value;
    bool operator==(const ViewChangeEvent&) const = default;
};

enum class GroupChangeEvent { created };
enum class BoardChangeEvent { created };

}  // namespace nuvlo::socketsupport

// Each reads the flat change-event object: "event" picks the case, the case's payload reads
// "event" and "eventData" of the same object.
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::WorkspaceChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::NuvloChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::CommentChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::ReactionChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::ViewChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::GroupChangeEvent);
NUVLO_DECLARE_DECODER(nuvlo::socketsupport::BoardChangeEvent);
