/*
 * Describes the data of the workspace and post change events as plain structs that a generic coder
 * can read and write. Each struct ties its wire keys to its members in codingFields, and nested
 * structs bring a field list of their own. The aliases at the end join a payload to an event-name
 * enum through ChangeEvent. Created and updated events share one payload, as do starred and
 * unstarred ones; the tag types keep the resulting event types distinct, so overloads and handlers
 * cannot mix them up.
 */
#pragma once

// The payloads of workspace and post change events. IDs travel under keys ending in "Id"; every
// field is required unless it is optional here; dates are seconds since 1970.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloRuntime/Date.h"
#include "NuvloCore/Workspace/AnyDictionaryValue.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloSocketSupport/ChangeEvent.h"
#include "NuvloSocketSupport/ChangeEventNames.h"

namespace nuvlo::socketsupport {

// Carries only what changed in a workspace, unlike the post content events, which carry the whole
// record. A rename, for example, could arrive with a single entry in workspaceInfo, so a receiver
// has to merge the entries into the workspace it holds instead of replacing it.
struct WorkspaceUpdatedEventData {
    std::string workspaceID;
    std::string memberID;
    // The default serves values built in code. The key is listed as required, so a message without
    // it is not read as false.
    bool broadcastToRoom = false;
    // The changed properties: JSON keys of the workspace record and their new values.
    std::map<std::string, core::AnyDictionaryValue> workspaceInfo;

    // The member pointers are what let one coder handle every payload: each entry pairs a JSON key
    // with the place its value goes. Key and member may differ in spelling (workspaceId and
    // workspaceID), so renaming a member leaves the wire format alone, while editing a key changes
    // it.
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &WorkspaceUpdatedEventData::workspaceID),
                          required("memberId", &WorkspaceUpdatedEventData::memberID),
                          required("broadcastToRoom", &WorkspaceUpdatedEventData::broadcastToRoom),
                          required("workspaceInfo", &WorkspaceUpdatedEventData::workspaceInfo)};
    }
    // Compares member by member, so each member type needs its own equality, AnyDictionaryValue
    // included; a new member joins the comparison without further work.
    bool operator==(const WorkspaceUpdatedEventData&) const = default;
};

// A post as it now stands, created or updated.
struct NuvloContentEventData {
    std::string workspaceID;
    std::string channelID;
    std::string nuvloID;
    std::optional<std::string> afterNuvloID;  // the post it follows in the group's order
    core::NuvloData nuvloInfo;

    // Only afterNuvloId may be missing. Both created and updated events are read through this
    // list, so a key added as required has to be present in both.
    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &NuvloContentEventData::workspaceID),
                          required("channelId", &NuvloContentEventData::channelID),
                          required("nuvloId", &NuvloContentEventData::nuvloID),
                          optional("afterNuvloId", &NuvloContentEventData::afterNuvloID),
                          required("nuvloInfo", &NuvloContentEventData::nuvloInfo)};
    }
    bool operator==(const NuvloContentEventData&) const = default;
};

// Identifies the removed post without carrying its content: there is no nuvloInfo here, so
// anything else about the post has to come from what the receiver already holds.
struct NuvloDeletedEventData {
    std::string nuvloID;
    std::string workspaceID;
    // The same kind of ID that the other post events carry as channelId; here it travels under
    // receiverId, so the keys are not interchangeable.
    std::string receiverID;  // the group that held the post
    std::string authorMemberID;
    // Read as seconds since 1970, not milliseconds: 86400 means the start of 2 January 1970 UTC.
    runtime::Date createAt;
    std::optional<std::string> threadID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("nuvloId", &NuvloDeletedEventData::nuvloID),
                          required("workspaceId", &NuvloDeletedEventData::workspaceID),
                          required("receiverId", &NuvloDeletedEventData::receiverID),
                          required("authorMemberId", &NuvloDeletedEventData::authorMemberID),
                          required("createAt", &NuvloDeletedEventData::createAt),
                          optional("threadId", &NuvloDeletedEventData::threadID)};
    }
    bool operator==(const NuvloDeletedEventData&) const = default;
};

// Names both ends of the move, so a receiver can take the post out of one group and put it into
// the other from a single event. For a post moved from c1 to c2, fromChannelId is c1 and channelId
// is c2.
struct NuvloMovedEventData {
    std::string workspaceID;
    std::string channelID;  // where the post is now
    std::string fromChannelID;
    std::string nuvloID;
    // May be absent, so code that places the post must handle having no predecessor to put it
    // after.
    std::optional<std::string> afterNuvloID;
    core::NuvloData nuvloInfo;
    std::string triggerMemberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &NuvloMovedEventData::workspaceID),
                          required("channelId", &NuvloMovedEventData::channelID),
                          required("fromChannelId", &NuvloMovedEventData::fromChannelID),
                          required("nuvloId", &NuvloMovedEventData::nuvloID),
                          optional("afterNuvloId", &NuvloMovedEventData::afterNuvloID),
                          required("nuvloInfo", &NuvloMovedEventData::nuvloInfo),
                          required("triggerMemberId", &NuvloMovedEventData::triggerMemberID)};
    }
    bool operator==(const NuvloMovedEventData&) const = default;
};

// Reports one view together with the resulting viewer summary. The nested types have the same
// shape as the nested JSON, nuvloInfo.viewedMemberInfo.members, and each level is required by the
// one above it.
struct NuvloViewdEventData {
    // Who has viewed the post: a small summary, not a whole post.
    struct NuvloInfo {
        struct ViewedMemberInfo {
            std::vector<core::MemberData> members;
            // Has its own key and is not computed from members, so the two are to be treated as
            // separate values.
            std::int64_t counts = 0;

            static constexpr auto codingFields() {
                using namespace core::coding;
                return std::tuple{required("members", &ViewedMemberInfo::members),
                                  required("counts", &ViewedMemberInfo::counts)};
            }
            bool operator==(const ViewedMemberInfo&) const = default;
        };

        // The post's ID travels twice, here and beside nuvloInfo in the enclosing payload. Both
        // keys are required, so a message with just one of them does not match the field lists.
        std::string nuvloID;
        ViewedMemberInfo viewedMemberInfo;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("nuvloId", &NuvloInfo::nuvloID),
                              required("viewedMemberInfo", &NuvloInfo::viewedMemberInfo)};
        }
        bool operator==(const NuvloInfo&) const = default;
    };

    std::string workspaceID;
    std::string memberID;  // who viewed it
    std::string nuvloID;
    NuvloInfo nuvloInfo;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &NuvloViewdEventData::workspaceID),
                          required("memberId", &NuvloViewdEventData::memberID),
                          required("nuvloId", &NuvloViewdEventData::nuvloID),
                          required("nuvloInfo", &NuvloViewdEventData::nuvloInfo)};
    }
    bool operator==(const NuvloViewdEventData&) const = default;
};

struct NuvloPinRankChangedEventData {
    std::string workspaceID;
    std::string channelID;
    std::string nuvloID;
    // A plain string cannot express a missing predecessor, so code reading this event has no
    // absent case to handle.
    std::string afterNuvloID;  // required here, unlike in the content events

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &NuvloPinRankChangedEventData::workspaceID),
                          required("channelId", &NuvloPinRankChangedEventData::channelID),
                          required("nuvloId", &NuvloPinRankChangedEventData::nuvloID),
                          required("afterNuvloId", &NuvloPinRankChangedEventData::afterNuvloID)};
    }
    bool operator==(const NuvloPinRankChangedEventData&) const = default;
};

// Has no flag telling a star from its removal: the two events carry identical fields, and only the
// event type around them, NuvloStarredEvent or NuvloUnstarredEvent, says which happened.
struct NuvloStarEventData {
    std::string workspaceID;
    std::string nuvloID;
    std::string memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceId", &NuvloStarEventData::workspaceID),
                          required("nuvloId", &NuvloStarEventData::nuvloID),
                          required("memberId", &NuvloStarEventData::memberID)};
    }
    bool operator==(const NuvloStarEventData&) const = default;
};

using WorkspaceUpdatedEvent = ChangeEvent<WorkspaceEventType, WorkspaceUpdatedEventData, struct WorkspaceUpdatedTag>;
using NuvloCreatedEvent = ChangeEvent<NuvloEventType, NuvloContentEventData, struct NuvloCreatedTag>;
using NuvloUpdatedEvent = ChangeEvent<NuvloEventType, NuvloContentEventData, struct NuvloUpdatedTag>;
using NuvloDeletedEvent = ChangeEvent<NuvloEventType, NuvloDeletedEventData, struct NuvloDeletedTag>;
using NuvloMovedEvent = ChangeEvent<NuvloEventType, NuvloMovedEventData, struct NuvloMovedTag>;
using NuvloViewdEvent = ChangeEvent<NuvloEventType, NuvloViewdEventData, struct NuvloViewdTag>;
using NuvloPinRankChangedEvent = ChangeEvent<NuvloEventType, NuvloPinRankChangedEventData, struct NuvloPinRankChangedTag>;
using NuvloStarredEvent = ChangeEvent<NuvloEventType, NuvloStarEventData, struct NuvloStarredTag>;
using NuvloUnstarredEvent = ChangeEvent<NuvloEventType, NuvloStarEventData, struct NuvloUnstarredTag>;

}  // namespace nuvlo::socketsupport
