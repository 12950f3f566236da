#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/MemberData.h"

namespace nuvlo::core {

// One invitation link of a workspace.
struct WorkspaceInvitationData {
    std::string workspaceInvitationID;
    std::optional<MemberData::Role> role;
    std::int64_t expireAt = 0;
    std::vector<std::string> allowedEmailDomains;
    std::vector<std::string> allowedEmails;
    bool needConfirm = false;
    bool enable = false;

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("workspaceInvitationId", &WorkspaceInvitationData::workspaceInvitationID),
                          optional("role", &WorkspaceInvitationData::role),
                          required("expireAt", &WorkspaceInvitationData::expireAt),
                          required("allowedEmailDomains", &WorkspaceInvitationData::allowedEmailDomains),
                          required("needConfirm", &WorkspaceInvitationData::needConfirm),
                          required("allowedEmails", &WorkspaceInvitationData::allowedEmails),
                          required("enable", &WorkspaceInvitationData::enable)};
    }
    bool operator==(const WorkspaceInvitationData&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::WorkspaceInvitationData);
NUVLO_STD_HASH(nuvlo::core::WorkspaceInvitationData);
