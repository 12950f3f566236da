/*
 * Models a post with everything shown around it: author, blocks, comments, reactions, viewers and
 * custom field values. Nested records hold the parts that have their own JSON object, and each
 * lists its wire names in its own codingFields, which the post's list then reaches through its
 * members. Members and reactions are stored by value, so a post is self-contained, and copying it
 * copies all of them. Counts sit beside the lists they relate to without being computed from them,
 * so code that changes a post in place must consider both.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/FieldDatumValue.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Workspace/ReactionData.h"

namespace nuvlo::core {

// One post of a group. It names its group but carries no workspace. The store changes single
// fields of a cached post in place (comment count, star, reactions, viewers, read state).
struct NuvloData {
    using FieldDatumValue = nuvlo::core::FieldDatumValue;
    using RelationData = nuvlo::core::RelationData;

    // The signed-in user's read state of the post's comments.
    struct LastViewData {
        // An absent count differs from zero: nullopt says that no count was given, 0 that nothing
        // is unread.
        std::optional<std::int64_t> unreadCount;
        std::optional<Date> lastViewedAt;
        std::optional<std::string> lastACKMessageID;
        std::optional<Date> lastACKMessageCreateAt;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("unreadCount", &LastViewData::unreadCount),
                              optional("lastViewedAt", &LastViewData::lastViewedAt),
                              optional("lastAckMessageId", &LastViewData::lastACKMessageID),
                              optional("lastAckMessageCreateAt", &LastViewData::lastACKMessageCreateAt)};
        }
        bool operator==(const LastViewData&) const = default;
    };

    // The post's group and its ranking there (not the group record of a workspace).
    struct GroupData {
        // Both parts may be absent, yet a post always has a GroupData, because groupInfo is a
        // plain member and not an optional. Test groupID itself before using it.
        std::optional<std::string> groupID;
        std::optional<std::string> ranks;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("groupId", &GroupData::groupID), optional("ranks", &GroupData::ranks)};
        }
        bool operator==(const GroupData&) const = default;
    };

    // The viewers of the post. counts is stored on its own and nothing here ties it to
    // members.size(), so adding to members leaves counts as it was.
    struct ViewedMemberData {
        std::int64_t counts = 0;
        std::vector<MemberData> members;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("counts", &ViewedMemberData::counts),
                              required("members", &ViewedMemberData::members)};
        }
        bool operator==(const ViewedMemberData&) const = default;
    };

    // Carries only the ID, unlike the full MemberData copies kept for the author and the viewers;
    // a name or avatar has to come from elsewhere.
    struct MentionedMemberData {
        std::string memberID;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("memberId", &MentionedMemberData::memberID)};
        }
        bool operator==(const MentionedMemberData&) const = default;
    };

    // A reference marker: any non-null value makes it present; written as an empty object.
    struct ReferData {
        static constexpr auto codingFields() { return std::tuple{}; }
        // With no members to compare, two markers are always equal, so referInfo can make two
        // posts differ only by being present in one and absent in the other.
        bool operator==(const ReferData&) const = default;
    };

    // Separate from the post: NuvloData has no member of this type and its field list has no such
    // entry, so localSent takes no part in a post's JSON, equality or hash. It is encoded through
    // a coder of its own.
    struct LocalProperties {
        bool localSent = false;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("localSent", &LocalProperties::localSent)};
        }
        bool operator==(const LocalProperties&) const = default;
    };

    std::string nuvloID;
    bool allowGuestMemberComment = false;
    bool allowGuestMemberReact = false;
    bool allowWorkspaceMemberComment = false;
    bool allowWorkspaceMemberReact = false;
    // A copy taken with the post. Changing the same member in another post or in a member list
    // does not change this one.
    MemberData authorMemberInfo;
    std::optional<MemberData> authorAppMemberInfo;
    std::vector<NuvloBlock> blocks;
    std::optional<std::vector<CommentData>> commentInfo;
    // Independent of commentInfo: the list can be absent while the count is 5, so do not derive
    // one from the other.
    std::int64_t commentCounts = 0;
    std::optional<MemberData> editBy;
    bool hasStarred = false;
    bool isPinned = false;
    bool isPublic = false;
    LastViewData lastViewInfo;
    std::optional<std::vector<MentionedMemberData>> mentionedMemberInfo;
    std::vector<ReactionData> reactionInfo;
    GroupData groupInfo;
    std::optional<ReferData> referInfo;
    std::string title;
    std::optional<std::string> threadID;
    Date createAt;
    std::optional<Date> updateAt;
    std::optional<Date> editAt;
    std::optional<std::string> userDefinedTitle;
    ViewedMemberData viewedMemberInfo;
    std::vector<MemberData> editingMemberInfo;
    // Keyed by string in a std::map, so iteration follows key order and two maps with the same
    // entries are equal whatever the order of insertion.
    std::optional<std::map<std::string, FieldDatumValue>> fieldData;

    const std::string& id() const noexcept { return nuvloID; }

    static constexpr auto codingFields() {
        using namespace coding;
        // Each entry binds a wire name to a member pointer, so a C++ member can be renamed freely
        // while the quoted name must stay. Optional entries belong to std::optional members;
        // changing a member's optionality means changing its entry too.
        return std::tuple{required("nuvloId", &NuvloData::nuvloID),
                          required("allowGuestMemberComment", &NuvloData::allowGuestMemberComment),
                          required("allowGuestMemberReact", &NuvloData::allowGuestMemberReact),
                          required("allowWorkspaceMemberComment", &NuvloData::allowWorkspaceMemberComment),
                          required("allowWorkspaceMemberReact", &NuvloData::allowWorkspaceMemberReact),
                          optional("authorAppMemberInfo", &NuvloData::authorAppMemberInfo),
                          required("authorMemberInfo", &NuvloData::authorMemberInfo),
                          required("blocks", &NuvloData::blocks),
                          optional("commentInfo", &NuvloData::commentInfo),
                          required("commentCounts", &NuvloData::commentCounts),
                          required("createAt", &NuvloData::createAt),
                          optional("editAt", &NuvloData::editAt),
                          optional("editBy", &NuvloData::editBy),
                          required("hasStarred", &NuvloData::hasStarred),
                          required("isPinned", &NuvloData::isPinned),
                          required("isPublic", &NuvloData::isPublic),
                          required("lastViewInfo", &NuvloData::lastViewInfo),
                          optional("mentionedMemberInfo", &NuvloData::mentionedMemberInfo),
                          required("reactionInfo", &NuvloData::reactionInfo),
                          required("groupInfo", &NuvloData::groupInfo),
                          optional("referInfo", &NuvloData::referInfo),
                          required("title", &NuvloData::title),
                          optional("threadId", &NuvloData::threadID),
                          optional("updateAt", &NuvloData::updateAt),
                          optional("userDefinedTitle", &NuvloData::userDefinedTitle),
                          required("viewedMemberInfo", &NuvloData::viewedMemberInfo),
                          required("editingMemberInfo", &NuvloData::editingMemberInfo),
                          optional("fieldData", &NuvloData::fieldData)};
    }
    // Compares the whole content, not the identity. If commentCounts goes from 3 to 4 in one of
    // two copies, they become unequal although id() still matches.
    bool operator==(const NuvloData&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::NuvloData);
NUVLO_DECLARE_CODER(nuvlo::core::NuvloData::LocalProperties);
// The hash follows the post's content, so a post used as a key in an unordered container must not
// have its fields changed while it is there; lookups would search the wrong bucket.
NUVLO_STD_HASH(nuvlo::core::NuvloData);
