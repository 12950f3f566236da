#pragma once

// The endpoint table of the workspace JSON API: one case per endpoint, carrying the IDs of its
// path and its payload or query, and answering the request layer's six questions (path,
// method, header fields, common query, query, body). The whole table is NuvloWebAPI.cpp.

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "NuvloCore/Workspace/NextQuery.h"
#include "NuvloStore/WebAPI/AccountPayloads.h"
#include "NuvloStore/WebAPI/APIResponses.h"
#include "NuvloStore/WebAPI/FormData.h"
#include "NuvloStore/WebAPI/GroupPayloads.h"
#include "NuvloStore/WebAPI/ListQueries.h"
#include "NuvloStore/WebAPI/PostPayloads.h"
#include "NuvloStore/WebAPI/WorkspacePayloads.h"
#include "OVWebRepositoryProvider/APICall.h"

namespace nuvlo {

class NuvloWebAPI final : public web::APICall {
public:
    // Payloads, queries and answers of the table.
    using PasswordLoginPayload = webapi::PasswordLoginPayload;
    using SendCodePayload = webapi::SendCodePayload;
    using SignupPayload = webapi::SignupPayload;
    using UpdateUserDataPayload = webapi::UpdateUserDataPayload;
    using CreateWorkspacePayload = webapi::CreateWorkspacePayload;
    using UpdateWorkspacePayload = webapi::UpdateWorkspacePayload;
    using CreateWorkspaceInvitationPayload = webapi::CreateWorkspaceInvitationPayload;
    using SendEmailPayload = webapi::SendEmailPayload;
    using MemberOnlyPayload = webapi::MemberOnlyPayload;
    using CreateGroupPayload = webapi::CreateGroupPayload;
    using UpdateGroupPayload = webapi::UpdateGroupPayload;
    using AckGroupPayload = webapi::AckGroupPayload;
    using CreatePostPayload = webapi::CreatePostPayload;
    using CopyNuvloPayload = webapi::CopyNuvloPayload;
    using AddNuvloLastViewPayload = webapi::AddNuvloLastViewPayload;
    using CreateCommentPayload = webapi::CreateCommentPayload;
    using ACKNuvloCommentsPayload = webapi::ACKNuvloCommentsPayload;
    using CreateReactionPayload = webapi::CreateReactionPayload;
    using PinNuvloPayload = webapi::PinNuvloPayload;
    using StarNuvloPayload = webapi::StarNuvloPayload;
    using UnstarNuvloPayload = webapi::UnstarNuvloPayload;
    using CreateDirectMessagePayload = webapi::CreateDirectMessagePayload;
    using SortStringifyPayload = webapi::SortStringifyPayload;
    using MemberOnlyQuery = webapi::MemberOnlyQuery;
    using ListPinNuvloQuery = webapi::ListPinNuvloQuery;
    using ListGroupViewNuvlosStatQuery = webapi::ListGroupViewNuvlosStatQuery;
    using ListGroupViewNuvlosStatStringifiedQuery = webapi::ListGroupViewNuvlosStatStringifiedQuery;
    using ListNuvlosQuery = webapi::ListNuvlosQuery;
    using ListQuery = webapi::ListQuery;
    using NuvloWebAPIQuery = webapi::NuvloWebAPIQuery;
    using UpdateWorkspaceResponseData = webapi::UpdateWorkspaceResponseData;
    using CreateWorkspaceResponseData = webapi::CreateWorkspaceResponseData;
    using CreateWorkspaceInvitationResponseData = webapi::CreateWorkspaceInvitationResponseData;
    using CreateCommentResponseData = webapi::CreateCommentResponseData;
    using DirectMessagesUnreadCountResponse = webapi::DirectMessagesUnreadCountResponse;
    using ThreadsUnreadCountResponse = webapi::ThreadsUnreadCountResponse;
    using CopyNuvloResponse = webapi::CopyNuvloResponse;

    // The cases, with the values each carries.
    struct GetUserData { std::string userID; };
    struct LoginViaPassword { PasswordLoginPayload paylaod; };
    struct SendCode { SendCodePayload payload; };
    struct UpdateUserData { std::string userID; UpdateUserDataPayload payload; };
    struct Signup { SignupPayload paylaod; };
    struct ListWorkspaces { std::string userID; };
    struct GetWorkspaceInvitations { std::string workspaceID; };
    struct CreateWorkspaceInvitation { std::string workspaceID; CreateWorkspaceInvitationPayload payload; };
    struct CreateWorkspace { CreateWorkspacePayload payload; };
    struct UpdateWorkspace { std::string workspaceID; UpdateWorkspacePayload payload; };
    struct LeaveWorkspace { std::string workspaceID; MemberOnlyPayload payload; };
    struct SendWorkspaceInvitations { std::string workspaceID; std::string invitationID; SendEmailPayload payload; };
    struct ListWorkspaceMembers { std::string workspaceID; std::int64_t limit = 0; };
    struct ListGroupMembers { std::string workspaceID; std::string groupID; };
    struct CreateGroup { std::string workspaceID; CreateGroupPayload payload; };
    struct CreatePersonalGroup { std::string workspaceID; std::string memberID; CreateGroupPayload payload; };
    struct ListWorkspaceGroups { std::string workspaceID; std::string memberID; };
    struct ListWorkspaceMemoryGroups { std::string workspaceID; std::string memberID; };
    struct UpdateGroup { std::string workspaceID; std::string groupID; UpdateGroupPayload payload; };
    struct DeleteGroup { std::string workspaceID; std::string groupID; };
    struct AckGroup { std::string workspaceID; std::string groupID; AckGroupPayload payload; };
    struct ListGroupViewNuvlosStat { std::string workspaceID; std::string groupID; ListGroupViewNuvlosStatQuery query; };
    struct ListFieldOptions { std::string workspaceID; std::string groupID; };
    struct CreatePost { std::string workspaceID; std::string groupID; CreatePostPayload payload; };
    struct ListNuvlos { std::string workspaceID; ListNuvlosQuery query; };
    struct ListGroupNuvlos { std::string workspaceID; std::string groupID; NextQuery payload; };
    struct CopyNuvlo { std::string workspaceID; std::string nuvloID; CopyNuvloPayload payload; };
    struct AddNuvloLastView { std::string workspaceID; std::string nuvloID; AddNuvloLastViewPayload payload; };
    struct CreateNuvloComment { std::string workspaceID; std::string nuvloID; CreateCommentPayload payload; };
    struct ListNuvloComments { std::string workspaceID; std::string nuvloID; ListQuery query; };
    struct AckNuvloComments { std::string workspaceID; std::string nuvloID; ACKNuvloCommentsPayload payload; };
    struct CreateWorkspaceDirectMessage { std::string workspaceID; std::string memberID; CreateDirectMessagePayload payload; };
    struct ListWorkspaceDirectMessages { std::string workspaceID; std::string memberID; ListQuery query; };
    struct GetWorkspaceDirectMessagesUnreadCount { std::string workspaceID; std::string memberID; };
    struct CreateNuvloReaction { std::string workspaceID; std::string nuvloID; CreateReactionPayload payload; };
    struct DeleteNuvloReaction { std::string workspaceID; std::string nuvloID; std::string reactionID; MemberOnlyPayload payload; };
    struct PinNuvlo { std::string workspaceID; std::string groupID; std::string nuvloID; PinNuvloPayload payload; };
    struct UnpinNuvlo { std::string workspaceID; std::string groupID; std::string nuvloID; };
    struct ListPinNuvlos { std::string workspaceID; std::string groupID; ListPinNuvloQuery query; };
    struct StarNuvlo { std::string workspaceID; std::string nuvloID; StarNuvloPayload payload; };
    struct UnstarNuvlo { std::string workspaceID; std::string nuvloID; UnstarNuvloPayload payload; };
    struct ListWorkspaceThreads { std::string workspaceID; std::string memberID; ListQuery query; };
    struct GetWorkspaceThreadsUnreadCount { std::string workspaceID; std::string memberID; };
    struct GetSupportedConnections {};

    using Case = std::variant<GetUserData, LoginViaPassword, SendCode, UpdateUserData, Signup, ListWorkspaces,
                              GetWorkspaceInvitations, CreateWorkspaceInvitation, CreateWorkspace, UpdateWorkspace,
                              LeaveWorkspace, SendWorkspaceInvitations, ListWorkspaceMembers, ListGroupMembers,
                              CreateGroup, CreatePersonalGroup, ListWorkspaceGroups, ListWorkspaceMemoryGroups,
                              UpdateGroup, DeleteGroup, AckGroup, ListGroupViewNuvlosStat, ListFieldOptions,
                              CreatePost, ListNuvlos, ListGroupNuvlos, CopyNuvlo, AddNuvloLastView,
                              CreateNuvloComment, ListNuvloComments, AckNuvloComments, CreateWorkspaceDirectMessage,
                              ListWorkspaceDirectMessages, GetWorkspaceDirectMessagesUnreadCount, CreateNuvloReaction,
                              DeleteNuvloReaction, PinNuvlo, UnpinNuvlo, ListPinNuvlos, StarNuvlo, UnstarNuvlo,
                              ListWorkspaceThreads, GetWorkspaceThreadsUnreadCount, GetSupportedConnections>;

    template <class C>
        requires std::is_constructible_v<Case, C&&>
    NuvloWebAPI(C&& endpoint) : case_(std::forward<C>(endpoint)) {}

    const Case& endpoint() const noexcept { return case_; }

    std::string path() const override;
    web::APIMethod method() const override;
    // Accept, a new trace ID, the API version, the bearer token when signed in, and by case the
    // Basic client credential, the multipart content type and length, or the JSON content type.
    std::optional<web::HeaderFields> headers() const override;
    std::optional<web::Encodable> commonQuery() const override;
    std::optional<web::Encodable> query() const override;
    std::optional<std::string> body() const override;
    bool carriesCredentials() const override;

private:
    Case case_;
};

}  // namespace nuvlo
