#pragma once

// The small wrapper objects some endpoints answer with. Every member is required.

#include <cstdint>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloCore/Workspace/WorkspaceInvitationData.h"

namespace nuvlo::store {

struct UpdateWorkspaceResponseData {
    std::int64_t workspaceID = 0;  // a JSON integer, unlike the string IDs elsewhere
    std::string domain;
    std::string name;
    std::string logo;
    std::vector<std::string> allowedEmailDomains;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using R = UpdateWorkspaceResponseData;
        return std::tuple{required("workspaceId", &R::workspaceID), required("domain", &R::domain),
                          required("name", &R::name), required("logo", &R::logo),
                          required("allowedEmailDomains", &R::allowedEmailDomains)};
    }
};

struct CreateWorkspaceResponseData {
    core::WorkspaceData workspace;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspace", &CreateWorkspaceResponseData::workspace)};
    }
};

struct CreateWorkspaceInvitationResponseData {
    core::WorkspaceInvitationData workspaceInvitation;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("workspaceInvitation", &CreateWorkspaceInvitationResponseData::workspaceInvitation)};
    }
};

struct CreateCommentResponseData {
    core::CommentData comment;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("comment", &CreateCommentResponseData::comment)};
    }
};

template <class Tag>
struct UnreadCountResponse {
    std::int64_t unreadCount = 0;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("unreadCount", &UnreadCountResponse::unreadCount)};
    }
};

using DirectMessagesUnreadCountResponse = UnreadCountResponse<struct DirectMessagesUnreadCountTag>;
using ThreadsUnreadCountResponse = UnreadCountResponse<struct ThreadsUnreadCountTag>;

struct CopyNuvloResponse {
    std::string nuvloID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("nuvloId", &CopyNuvloResponse::nuvloID)};
    }
};

}  // namespace nuvlo::store