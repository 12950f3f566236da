#pragma once

// Request bodies that act on posts: create, copy, view, comment, acknowledge comments, react,
// pin, star, unstar, open a direct-message conversation, and the query form of a paging query.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::store {

struct CreatePostPayload {
    std::string authorMemberID;
    std::vector<core::NuvloBlock> blocks;
    std::vector<std::string> mentionedMemberIDs;
    std::vector<std::string> referNuvloIDs;
    std::vector<std::string> medias;
    std::vector<std::string> files;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CreatePostPayload;
        return std::tuple{required("authorMemberId", &P::authorMemberID), required("blocks", &P::blocks),
                          required("mentionedMemberIds", &P::mentionedMemberIDs),
                          required("referNuvloIds", &P::referNuvloIDs), required("medias", &P::medias),
                          required("files", &P::files)};
    }
};

struct CopyNuvloPayload {
    std::string oldReceiverID;
    std::string newReceiverID;
    std::string memberID;
    std::optional<std::string> afterNuvloID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CopyNuvloPayload;
        return std::tuple{required("oldReceiverId", &P::oldReceiverID), required("newReceiverId", &P::newReceiverID),
                          required("memberId", &P::memberID), optional("afterNuvloId", &P::afterNuvloID)};
    }
};

struct CreateCommentPayload {
    std::string authorMemberID;
    std::vector<std::string> mentionedMemberIDs;
    std::vector<core::NuvloBlock> blocks;
    std::optional<std::string> quoteCommentID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = CreateCommentPayload;
        return std::tuple{required("authorMemberId", &P::authorMemberID),
                          required("mentionedMemberIds", &P::mentionedMemberIDs), required("blocks", &P::blocks),
                          optional("quoteCommentId", &P::quoteCommentID)};
    }
};

// One acting member: four distinct bodies of one shape.
template <class Tag>
struct MemberActionPayload {
    std::string memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &MemberActionPayload::memberID)};
    }
};

using AddNuvloLastViewPayload = MemberActionPayload<struct AddNuvloLastViewTag>;
using ACKNuvloCommentsPayload = MemberActionPayload<struct ACKNuvloCommentsTag>;
using PinNuvloPayload = MemberActionPayload<struct PinNuvloTag>;
using StarNuvloPayload = MemberActionPayload<struct StarNuvloTag>;
using UnstarNuvloPayload = MemberActionPayload<struct UnstarNuvloTag>;

struct CreateReactionPayload {
    std::string memberID;
    std::string reactionCode;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &CreateReactionPayload::memberID),
                          required("reactionCode", &CreateReactionPayload::reactionCode)};
    }
};

struct CreateDirectMessagePayload {
    std::string targetMemberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("targetMemberId", &CreateDirectMessagePayload::targetMemberID)};
    }
};

// A paging query as query items: its sort list and group-by filter travel as JSON text.
struct SortStringifyPayload {
    std::string memberID;
    std::int64_t limit = 0;
    std::string sorts;
    std::optional<std::string> groupByFilters;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using P = SortStringifyPayload;
        return std::tuple{required("memberId", &P::memberID), required("limit", &P::limit),
                          required("sorts", &P::sorts), optional("groupByFilters", &P::groupByFilters)};
    }
};

}  // namespace nuvlo::store