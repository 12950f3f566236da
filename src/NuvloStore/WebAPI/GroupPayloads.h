#pragma once

// Request bodies for groups: create (a team group or a member's personal one), change,
// acknowledge.

#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Workspace/GroupData.h"

namespace nuvlo::store {

struct CreateGroupPayload {
    std::string name;
    std::optional<std::string> icon;
    std::vector<std::string> memberIDs;
    bool isWorkspacePublic = false;
    std::string ownerID;
    core::GroupData::ChannelType channelType = core::GroupData::ChannelType::post;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CreateGroupPayload;
        return std::tuple{required("name", &P::name),
                          optional("icon", &P::icon),
                          required("memberIds", &P::memberIDs),
                          required("isWorkspacePublic", &P::isWorkspacePublic),
                          required("ownerId", &P::ownerID),
                          required("channelType", &P::channelType)};
    }
};

// Only the settings given travel; nothing given is the empty object. The public flag is
// "isPublic" here.
struct UpdateGroupPayload {
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<bool> isPublic;
    std::optional<std::string> memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = UpdateGroupPayload;
        return std::tuple{optional("name", &P::name), optional("icon", &P::icon), optional("isPublic", &P::isPublic),
                          optional("memberId", &P::memberID)};
    }
};

struct AckGroupPayload {
    std::string memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &AckGroupPayload::memberID)};
    }
};

}  // namespace nuvlo::store