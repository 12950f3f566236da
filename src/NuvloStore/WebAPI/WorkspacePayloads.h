#pragma once

// Request bodies for workspaces, invitations and the one-member body several requests carry.
// Every member is required.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Workspace/MemberData.h"

namespace nuvlo::store {

struct CreateWorkspacePayload {
    enum class WorkspaceType { team, personal };

    std::string name;
    std::string userID;
    std::string userName;
    WorkspaceType workspaceType = WorkspaceType::team;
    std::string logo;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CreateWorkspacePayload;
        return std::tuple{required("name", &P::name), required("userId", &P::userID),
                          required("userName", &P::userName), required("workspaceType", &P::workspaceType),
                          required("logo", &P::logo)};
    }
};

// All four keys are always sent: changing one setting sends the others too.
struct UpdateWorkspacePayload {
    std::string name;
    std::string logo;
    std::string memberID;
    std::vector<std::string> allowedEmailDomains;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = UpdateWorkspacePayload;
        return std::tuple{required("name", &P::name), required("logo", &P::logo), required("memberId", &P::memberID),
                          required("allowedEmailDomains", &P::allowedEmailDomains)};
    }
};

struct CreateWorkspaceInvitationPayload {
    std::string workspaceID;
    std::string memberID;
    core::MemberData::Role role = core::MemberData::Role::poster;
    std::vector<std::string> allowedEmailDomains;
    std::vector<std::string> allowedEmails;
    bool needConfirm = false;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CreateWorkspaceInvitationPayload;
        return std::tuple{required("workspaceId", &P::workspaceID),
                          required("memberId", &P::memberID),
                          required("role", &P::role),
                          required("allowedEmailDomains", &P::allowedEmailDomains),
                          required("allowedEmails", &P::allowedEmails),
                          required("needConfirm", &P::needConfirm)};
    }
};

struct SendEmailPayload {
    std::string url;
    std::string memberID;
    std::vector<std::string> sendTo;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = SendEmailPayload;
        return std::tuple{required("url", &P::url), required("memberId", &P::memberID),
                          required("sendTo", &P::sendTo)};
    }
};

struct MemberOnlyPayload {
    std::string memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &MemberOnlyPayload::memberID)};
    }
};

}  // namespace nuvlo::store
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::store::CreateWorkspacePayload::WorkspaceType> {
    using T = nuvlo::store::CreateWorkspacePayload::WorkspaceType;
    static constexpr std::string_view typeName = "WorkspaceType";
    static constexpr std::array cases{std::pair{T::team, std::string_view("team")},
                                      std::pair{T::personal, std::string_view("personal")}};
};
