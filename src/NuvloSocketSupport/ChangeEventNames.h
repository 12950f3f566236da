#pragma once

// The names of the changes the workspace websocket reports, one enumeration per category. Each
// case's text is the event name as sent under "event", matched exactly; no name occurs in two
// categories. Several post and view events begin with "Channel", and board events with
// "Workspace": the category is the enumeration, not the prefix.

#include <array>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::socketsupport {

enum class BoardEventType {
    workspaceBoardCreated,
    workspaceBoardUpdated,
    workspaceBoardDeleted,
    workspaceBoardReorder,
    workspaceBoardPinsBatchUpdated,
    workspaceBoardPinDeleted,
    workspaceBoardPinCreated,
};

// The events of groups, which the wire calls channels.
enum class ChannelEventType {
    channelMemberRemoved,
    channelMemberAdded,
    channelRankChanged,
    channelDeleted,
    channelCreated,
    channelUpdated,
};

enum class CommentEventType {
    statusCommentCreated,
    commentCreated,
    commentDeleted,
    threadsUnreadCountUpdated,
    dMUnreadCountUpdated,
};

enum class ReactionEventType { reactionCreated, reactionDeleted, commentReactionCreated, commentReactionDeleted };

// The events of posts.
enum class NuvloEventType {
    nuvloDeleted,
    nuvloMoved,
    nuvloCreated,
    nuvloUpdated,
    nuvloViewed,
    nuvloPinned,
    nuvloUnpinned,
    nuvloPinRankUpdated,
    channelPinNuvloRankChanged,
    nuvloStarred,
    nuvloUnStarred,  // "NuvloUnstarred" on the wire
    channelNuvloRankChanged,
};

// The events of workspaces and their members.
enum class WorkspaceEventType {
    memberCreated,
    memberLeft,
    memberSpaceUpdated,
    memberUpdated,
    memberRemoved,
    workspaceUpdated,
    workspaceDismissed,
};

enum class ViewEventType { channelFieldUpdated, channelViewUpdated };

}  // namespace nuvlo::socketsupport

#define NUVLO_EVENT_NAME(Case, Name) std::pair{T::Case, std::string_view(Name)}

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::BoardEventType> {
    using T = nuvlo::socketsupport::BoardEventType;
    static constexpr std::string_view typeName = "BoardEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(workspaceBoardCreated, "WorkspaceBoardCreated"),
        NUVLO_EVENT_NAME(workspaceBoardUpdated, "WorkspaceBoardUpdated"),
        NUVLO_EVENT_NAME(workspaceBoardDeleted, "WorkspaceBoardDeleted"),
        NUVLO_EVENT_NAME(workspaceBoardReorder, "WorkspaceBoardReorder"),
        NUVLO_EVENT_NAME(workspaceBoardPinsBatchUpdated, "WorkspaceBoardPinsBatchUpdated"),
        NUVLO_EVENT_NAME(workspaceBoardPinDeleted, "WorkspaceBoardPinDeleted"),
        NUVLO_EVENT_NAME(workspaceBoardPinCreated, "WorkspaceBoardPinCreated"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::ChannelEventType> {
    using T = nuvlo::socketsupport::ChannelEventType;
    static constexpr std::string_view typeName = "ChannelEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(channelMemberRemoved, "ChannelMemberRemoved"),
        NUVLO_EVENT_NAME(channelMemberAdded, "ChannelMemberAdded"),
        NUVLO_EVENT_NAME(channelRankChanged, "ChannelRankChanged"),
        NUVLO_EVENT_NAME(channelDeleted, "ChannelDeleted"),
        NUVLO_EVENT_NAME(channelCreated, "ChannelCreated"),
        NUVLO_EVENT_NAME(channelUpdated, "ChannelUpdated"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::CommentEventType> {
    using T = nuvlo::socketsupport::CommentEventType;
    static constexpr std::string_view typeName = "CommentEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(statusCommentCreated, "StatusCommentCreated"),
        NUVLO_EVENT_NAME(commentCreated, "CommentCreated"),
        NUVLO_EVENT_NAME(commentDeleted, "CommentDeleted"),
        NUVLO_EVENT_NAME(threadsUnreadCountUpdated, "ThreadsUnreadCountUpdated"),
        NUVLO_EVENT_NAME(dMUnreadCountUpdated, "DMUnreadCountUpdated"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::ReactionEventType> {
    using T = nuvlo::socketsupport::ReactionEventType;
    static constexpr std::string_view typeName = "ReactionEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(reactionCreated, "ReactionCreated"),
        NUVLO_EVENT_NAME(reactionDeleted, "ReactionDeleted"),
        NUVLO_EVENT_NAME(commentReactionCreated, "CommentReactionCreated"),
        NUVLO_EVENT_NAME(commentReactionDeleted, "CommentReactionDeleted"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::NuvloEventType> {
    using T = nuvlo::socketsupport::NuvloEventType;
    static constexpr std::string_view typeName = "NuvloEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(nuvloDeleted, "NuvloDeleted"),
        NUVLO_EVENT_NAME(nuvloMoved, "NuvloMoved"),
        NUVLO_EVENT_NAME(nuvloCreated, "NuvloCreated"),
        NUVLO_EVENT_NAME(nuvloUpdated, "NuvloUpdated"),
        NUVLO_EVENT_NAME(nuvloViewed, "NuvloViewed"),
        NUVLO_EVENT_NAME(nuvloPinned, "NuvloPinned"),
        NUVLO_EVENT_NAME(nuvloUnpinned, "NuvloUnpinned"),
        NUVLO_EVENT_NAME(nuvloPinRankUpdated, "NuvloPinRankUpdated"),
        NUVLO_EVENT_NAME(channelPinNuvloRankChanged, "ChannelPinNuvloRankChanged"),
        NUVLO_EVENT_NAME(nuvloStarred, "NuvloStarred"),
        NUVLO_EVENT_NAME(nuvloUnStarred, "NuvloUnstarred"),
        NUVLO_EVENT_NAME(channelNuvloRankChanged, "ChannelNuvloRankChanged"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::WorkspaceEventType> {
    using T = nuvlo::socketsupport::WorkspaceEventType;
    static constexpr std::string_view typeName = "WorkspaceEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(memberCreated, "MemberCreated"),
        NUVLO_EVENT_NAME(memberLeft, "MemberLeft"),
        NUVLO_EVENT_NAME(memberSpaceUpdated, "MemberSpaceUpdated"),
        NUVLO_EVENT_NAME(memberUpdated, "MemberUpdated"),
        NUVLO_EVENT_NAME(memberRemoved, "MemberRemoved"),
        NUVLO_EVENT_NAME(workspaceUpdated, "WorkspaceUpdated"),
        NUVLO_EVENT_NAME(workspaceDismissed, "WorkspaceDismissed"),
    };
};

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::socketsupport::ViewEventType> {
    using T = nuvlo::socketsupport::ViewEventType;
    static constexpr std::string_view typeName = "ViewEventType";
    static constexpr std::array cases{
        NUVLO_EVENT_NAME(channelFieldUpdated, "ChannelFieldUpdated"),
        NUVLO_EVENT_NAME(channelViewUpdated, "ChannelViewUpdated"),
    };
};

#undef NUVLO_EVENT_NAME
