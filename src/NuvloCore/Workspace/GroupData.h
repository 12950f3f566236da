/*
 * Models a workspace's groups and the two containers in which they arrive: lists split into team
 * and personal, and a pair of single memory groups. A group gathers its own settings, its views
 * and field definitions, and the user's read state, so decoding one container reads the whole
 * tree. Views and fields are defined in their own headers and appear here under nested aliases.
 * The codingFields() tables set the JSON keys, and the coders are declared at the end, after the
 * enum table.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/ViewInfo.h"

namespace nuvlo::core {

// A group (channel or database) of a workspace as the signed-in user sees it. Not the small
// group reference a post carries (NuvloData::GroupData).
struct GroupData {
    enum class ChannelType { database, post };
    using ViewInfo = nuvlo::core::ViewInfo;
    using FieldInfo = nuvlo::core::FieldInfo;

    // Optional as a whole in the group, but once present it must have its background and position;
    // only bioDescription may be missing.
    struct ChannelSpace {
        std::string bgURL;
        std::optional<std::string> bioDescription;
        std::int64_t position = 0;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("bgUrl", &ChannelSpace::bgURL),
                              optional("bioDescription", &ChannelSpace::bioDescription),
                              required("position", &ChannelSpace::position)};
        }
        bool operator==(const ChannelSpace&) const = default;
    };

    // The signed-in user's read state of the group.
    struct LastViewInfo {
        // Taken as received; nothing here recomputes it from the last acknowledged post.
        std::int64_t unreadCount = 0;
        // A number on the wire, although post IDs are strings elsewhere.
        std::optional<double> lastACKNuvloID;
        // Required although the acknowledged ID is optional, so a date alone does not show that
        // there is an ID to go with it. Test lastACKNuvloID before using it.
        Date lastACKNuvloCreateAt;
        std::optional<Date> createAt;
        std::optional<Date> updateAt;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("unreadCount", &LastViewInfo::unreadCount),
                              optional("lastAckNuvloId", &LastViewInfo::lastACKNuvloID),
                              required("lastAckNuvloCreateAt", &LastViewInfo::lastACKNuvloCreateAt),
                              optional("createAt", &LastViewInfo::createAt),
                              optional("updateAt", &LastViewInfo::updateAt)};
        }
        bool operator==(const LastViewInfo&) const = default;
    };

    std::string groupID;
    std::string ownerID;
    std::string name;
    bool isWorkspacePublic = false;
    // Test for presence before use: its absence is valid and does not depend on channelType as far
    // as decoding goes.
    std::optional<ChannelSpace> channelSpace;
    // The key is required, but the list may be empty, so do not take the first view without a
    // check. The same goes for fieldInfo.
    std::vector<ViewInfo> viewInfo;
    std::vector<FieldInfo> fieldInfo;
    std::string icon;
    LastViewInfo lastViewInfo;
    bool isGeneral = false;
    // "team" marks a team group; any other value counts as personal.
    std::string belongTo;
    // Decoded through the ChannelType table, unlike belongTo, which is kept as a plain string and
    // so accepts values without a table row.
    ChannelType channelType = ChannelType::post;

    // Refers to the member, so copy the string if it must outlive the group.
    const std::string& id() const noexcept { return groupID; }

    // Only channelSpace is optional at this level. Nested records apply their own rules, so a
    // missing "unreadCount" concerns LastViewInfo even when each key of the group is there.
    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("groupId", &GroupData::groupID),
                          required("ownerId", &GroupData::ownerID),
                          required("name", &GroupData::name),
                          required("isWorkspacePublic", &GroupData::isWorkspacePublic),
                          optional("channelSpace", &GroupData::channelSpace),
                          required("viewInfo", &GroupData::viewInfo),
                          required("fieldInfo", &GroupData::fieldInfo),
                          required("icon", &GroupData::icon),
                          required("lastViewInfo", &GroupData::lastViewInfo),
                          required("isGeneral", &GroupData::isGeneral),
                          required("belongTo", &GroupData::belongTo),
                          required("channelType", &GroupData::channelType)};
    }
    // Read state takes part: the same group with unreadCount 3 and then 4 is unequal. Compare id()
    // to match a group across refreshes.
    bool operator==(const GroupData&) const = default;
};

// The groups of a workspace, as two lists.
struct WorkspaceGroupsData {
    // The list a group is in comes from the JSON key it was under; belongTo is not compared with
    // it here.
    std::vector<GroupData> team;
    std::vector<GroupData> personal;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("team", &WorkspaceGroupsData::team),
                          required("personal", &WorkspaceGroupsData::personal)};
    }
    bool operator==(const WorkspaceGroupsData&) const = default;
};

// The two memory groups of a workspace, where captures are saved.
struct WorkspaceMemoryGroupsData {
    // Held by value and both required, so a decoded object has the two groups and needs no
    // presence test.
    GroupData team;
    GroupData personal;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("team", &WorkspaceMemoryGroupsData::team),
                          required("personal", &WorkspaceMemoryGroupsData::personal)};
    }
    // Compares the groups in full, so a change in either group's read state makes the pairs
    // unequal.
    bool operator==(const WorkspaceMemoryGroupsData&) const = default;
};

}  // namespace nuvlo::core
// Needed before the coder for ChannelType is instantiated, and a third channel type would need its
// row here as well as its enum case.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::GroupData::ChannelType> {
    using T = nuvlo::core::GroupData::ChannelType;
    static constexpr std::string_view typeName = "ChannelType";
    static constexpr std::array cases{std::pair{T::database, std::string_view("database")},
                                      std::pair{T::post, std::string_view("post")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::GroupData);
NUVLO_DECLARE_CODER(nuvlo::core::WorkspaceGroupsData);
NUVLO_DECLARE_CODER(nuvlo::core::WorkspaceMemoryGroupsData);
NUVLO_STD_HASH(nuvlo::core::GroupData);
NUVLO_STD_HASH(nuvlo::core::WorkspaceGroupsData);
NUVLO_STD_HASH(nuvlo::core::WorkspaceMemoryGroupsData);
