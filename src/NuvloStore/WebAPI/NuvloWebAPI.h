/*
 * Models each call to the workspace API as a small value type that holds just what its request
 * needs. A caller creates one of the nested structs, which converts to a NuvloWebAPI, and the
 * request layer then asks that object for the parts of the request through the APICall interface.
 * The answers are computed on demand from the stored case, so no call has to come before another.
 * Adding an endpoint takes three steps: a struct, an entry in Case, and a handler in the table,
 * and the compiler reports a missing handler.
 */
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

namespace nuvlo::store {

// A value with one data member, the case. The aliases let callers reach payload and answer types
// through the class; they are the same types as those in the namespace, not copies.
class NuvloWebAPI final : public orvane::web::APICall {
public:
    // Payloads, queries and answers of the table.
    using PasswordLoginPayload = nuvlo::store::PasswordLoginPayload;
    using SendCodePayload = nuvlo::store::SendCodePayload;
    using SignupPayload = nuvlo::store::SignupPayload;
    using UpdateUserDataPayload = nuvlo::store::UpdateUserDataPayload;
    using CreateWorkspacePayload = nuvlo::store::CreateWorkspacePayload;
    using UpdateWorkspacePayload = nuvlo::store::UpdateWorkspacePayload;
    using CreateWorkspaceInvitationPayload = nuvlo::store::CreateWorkspaceInvitationPayload;
    using SendEmailPayload = nuvlo::store::SendEmailPayload;
    using MemberOnlyPayload = nuvlo::store::MemberOnlyPayload;
    using CreateGroupPayload = nuvlo::store::CreateGroupPayload;
    using UpdateGroupPayload = nuvlo::store::UpdateGroupPayload;
    using AckGroupPayload = nuvlo::store::AckGroupPayload;
    using CreatePostPayload = nuvlo::store::CreatePostPayload;
    using CopyNuvloPayload = nuvlo::store::CopyNuvloPayload;
    using AddNuvloLastViewPayload = nuvlo::store::AddNuvloLastViewPayload;
    using CreateCommentPayload = nuvlo::store::CreateCommentPayload;
    using ACKNuvloCommentsPayload = nuvlo::store::ACKNuvloCommentsPayload;
    using CreateReactionPayload = nuvlo::store::CreateReactionPayload;
    using PinNuvloPayload = nuvlo::store::PinNuvloPayload;
    using StarNuvloPayload = nuvlo::store::StarNuvloPayload;
    using UnstarNuvloPayload = nuvlo::store::UnstarNuvloPayload;
    using CreateDirectMessagePayload = nuvlo::store::CreateDirectMessagePayload;
    using SortStringifyPayload = nuvlo::store::SortStringifyPayload;
    using MemberOnlyQuery = nuvlo::store::MemberOnlyQuery;
    using ListPinNuvloQuery = nuvlo::store::ListPinNuvloQuery;
    using ListGroupViewNuvlosStatQuery = nuvlo::store::ListGroupViewNuvlosStatQuery;
    using ListGroupViewNuvlosStatStringifiedQuery = nuvlo::store::ListGroupViewNuvlosStatStringifiedQuery;
    using ListNuvlosQuery = nuvlo::store::ListNuvlosQuery;
    using ListQuery = nuvlo::store::ListQuery;
    using NuvloWebAPIQuery = nuvlo::store::NuvloWebAPIQuery;
    using UpdateWorkspaceResponseData = nuvlo::store::UpdateWorkspaceResponseData;
    using CreateWorkspaceResponseData = nuvlo::store::CreateWorkspaceResponseData;
    using CreateWorkspaceInvitationResponseData = nuvlo::store::CreateWorkspaceInvitationResponseData;
    using CreateCommentResponseData = nuvlo::store::CreateCommentResponseData;
    using DirectMessagesUnreadCountResponse = nuvlo::store::DirectMessagesUnreadCountResponse;
    using ThreadsUnreadCountResponse = nuvlo::store::ThreadsUnreadCountResponse;
    using CopyNuvloResponse = nuvlo::store::CopyNuvloResponse;

    // The cases, with the values each carries.
    struct GetUserData { std::string userID; };
    // The member is spelled paylaod here and in Signup, and the table uses that spelling, so a
    // rename has to cover both files. The payload brings its own multipart boundary.
    struct LoginViaPassword { PasswordLoginPayload paylaod; };
    // Travels as JSON, unlike the other two cases that carriesCredentials names, which are
    // multipart forms.
    struct SendCode { SendCodePayload payload; };
    struct UpdateUserData { std::string userID; UpdateUserDataPayload payload; };
    // Wraps a choice of forms; the table sends whichever one the payload holds to the same path.
    struct Signup { SignupPayload paylaod; };
    // The user ID becomes a query parameter, not a path segment.
    struct ListWorkspaces { std::string userID; };
    struct GetWorkspaceInvitations { std::string workspaceID; };
    struct CreateWorkspaceInvitation { std::string workspaceID; CreateWorkspaceInvitationPayload payload; };
    struct CreateWorkspace { CreateWorkspacePayload payload; };
    // Sent with POST, while UpdateGroup and UpdateUserData use PATCH.
    struct UpdateWorkspace { std::string workspaceID; UpdateWorkspacePayload payload; };
    struct LeaveWorkspace { std::string workspaceID; MemberOnlyPayload payload; };
    struct SendWorkspaceInvitations { std::string workspaceID; std::string invitationID; SendEmailPayload payload; };
    // The default 0 is written into the URL as limit=0, so callers pass the page size they want.
    struct ListWorkspaceMembers { std::string workspaceID; std::int64_t limit = 0; };
    // Has no limit of its own; the table asks for up to 1024 members.
    struct ListGroupMembers { std::string workspaceID; std::string groupID; };
    struct CreateGroup { std::string workspaceID; CreateGroupPayload payload; };
    // Here memberID is part of the path. The payload has an ownerID of its own, and nothing in the
    // table compares the two.
    struct CreatePersonalGroup { std::string workspaceID; std::string memberID; CreateGroupPayload payload; };
    struct ListWorkspaceGroups { std::string workspaceID; std::string memberID; };
    // Same fields as ListWorkspaceGroups but a distinct type, which is how the table tells the two
    // requests apart.
    struct ListWorkspaceMemoryGroups { std::string workspaceID; std::string memberID; };
    struct UpdateGroup { std::string workspaceID; std::string groupID; UpdateGroupPayload payload; };
    struct DeleteGroup { std::string workspaceID; std::string groupID; };
    struct AckGroup { std::string workspaceID; std::string groupID; AckGroupPayload payload; };
    // Takes the structured query; the table converts it to JSON text only when the request is
    // built, so callers never fill in the stringified type.
    struct ListGroupViewNuvlosStat { std::string workspaceID; std::string groupID; ListGroupViewNuvlosStatQuery query; };
    struct ListFieldOptions { std::string workspaceID; std::string groupID; };
    struct CreatePost { std::string workspaceID; std::string groupID; CreatePostPayload payload; };
    struct ListNuvlos { std::string workspaceID; ListNuvlosQuery query; };
    // Despite the member's name this is a paging query: the table turns it into query items, with
    // its sorts and group-by filters as JSON text.
    struct ListGroupNuvlos { std::string workspaceID; std::string groupID; core::NextQuery payload; };
    struct CopyNuvlo { std::string workspaceID; std::string nuvloID; CopyNuvloPayload payload; };
    // Posts to the nuvlo's lastViewedMembers collection; the path names no member, so that
    // information has to come from the payload.
    struct AddNuvloLastView { std::string workspaceID; std::string nuvloID; AddNuvloLastViewPayload payload; };
    struct CreateNuvloComment { std::string workspaceID; std::string nuvloID; CreateCommentPayload payload; };
    struct ListNuvloComments { std::string workspaceID; std::string nuvloID; ListQuery query; };
    struct AckNuvloComments { std::string workspaceID; std::string nuvloID; ACKNuvloCommentsPayload payload; };
    // Shares its path with ListWorkspaceDirectMessages; only the method differs, POST here and GET
    // there.
    struct CreateWorkspaceDirectMessage { std::string workspaceID; std::string memberID; CreateDirectMessagePayload payload; };
    struct ListWorkspaceDirectMessages { std::string workspaceID; std::string memberID; ListQuery query; };
    struct GetWorkspaceDirectMessagesUnreadCount { std::string workspaceID; std::string memberID; };
    struct CreateNuvloReaction { std::string workspaceID; std::string nuvloID; CreateReactionPayload payload; };
    // The only DELETE endpoint with a body: the payload says which member acts.
    struct DeleteNuvloReaction { std::string workspaceID; std::string nuvloID; std::string reactionID; MemberOnlyPayload payload; };
    // The nuvlo is named by the path, together with the group it is pinned in.
    struct PinNuvlo { std::string workspaceID; std::string groupID; std::string nuvloID; PinNuvloPayload payload; };
    // Carries no payload, unlike PinNuvlo and UnstarNuvlo, so the request has no body.
    struct UnpinNuvlo { std::string workspaceID; std::string groupID; std::string nuvloID; };
    struct ListPinNuvlos { std::string workspaceID; std::string groupID; ListPinNuvloQuery query; };
    struct StarNuvlo { std::string workspaceID; std::string nuvloID; StarNuvloPayload payload; };
    // A POST to the :unstar action and not a DELETE, which makes it the mirror image of StarNuvlo.
    struct UnstarNuvlo { std::string workspaceID; std::string nuvloID; UnstarNuvloPayload payload; };
    struct ListWorkspaceThreads { std::string workspaceID; std::string memberID; ListQuery query; };
    struct GetWorkspaceThreadsUnreadCount { std::string workspaceID; std::string memberID; };
    // Has no values because its path is fixed; the type alone selects the row.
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

    // Implicit on purpose of use: a case can be passed wherever a NuvloWebAPI is expected. The
    // constraint removes this constructor from overload resolution for arguments that Case cannot
    // be built from. The argument is forwarded, so a temporary case is moved and a named one is
    // copied.
    template <class C>
        requires std::is_constructible_v<Case, C&&>
    NuvloWebAPI(C&& endpoint) : case_(std::forward<C>(endpoint)) {}

    // Refers to the object's own member, so the reference is valid only as long as this object
    // lives.
    const Case& endpoint() const noexcept { return case_; }

    // The path of the table row, with IDs already percent-encoded; encoding it a second time would
    // corrupt them. For some endpoints it ends in a query string.
    std::string path() const override;
    orvane::web::APIMethod method() const override;
    // Accept, a new trace ID, the API version, and by case the Basic client credential, the
    // multipart content type and length, or the JSON content type. The table is a pure value:
    // the repository adds the signed-in user's bearer token (NuvloWebRepository).
    std::optional<orvane::web::HeaderFields> headers() const override;
    // Differs from call to call, since it contains the current time in milliseconds.
    std::optional<orvane::web::Encodable> commonQuery() const override;
    // Only the endpoint's own parameters, apart from the common ones; nullopt when the row has
    // none or keeps them in its path.
    std::optional<orvane::web::Encodable> query() const override;
    // The encoded JSON text or the multipart bytes. Endpoints without a payload answer nullopt,
    // which is not the same as an empty JSON object.
    std::optional<std::string> body() const override;
    // True for password sign-in, sign-up and sending a code, and false for every other case.
    bool carriesCredentials() const override;

private:
    // The only state. No member function changes it, so answers taken one after another describe
    // the same request.
    Case case_;
};

}  // namespace nuvlo::store
