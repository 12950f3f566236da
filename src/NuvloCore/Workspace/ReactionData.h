/*
 * Describes a reaction with its author embedded as a full MemberData copy. The field list drives
 * the coder, and equality takes in the author too, so a changed author avatar makes two copies of
 * one reaction unequal although id() matches.
 */
#pragma once

#include <optional>
#include <string>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/MemberData.h"

namespace nuvlo::core {

// One reaction a member put on a post or a comment.
struct ReactionData {
    std::string reactionID;
    std::string code;
    std::optional<Date> createAt;
    std::optional<Date> updateAt;
    MemberData reactionAuthor;

    // Tells reactions apart where code cannot, since nothing here stops two reactions from sharing
    // a code.
    const std::string& id() const noexcept { return reactionID; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("code", &ReactionData::code), optional("createAt", &ReactionData::createAt),
                          optional("updateAt", &ReactionData::updateAt),
                          required("reactionId", &ReactionData::reactionID),
                          required("reactionAuthor", &ReactionData::reactionAuthor)};
    }
    bool operator==(const ReactionData&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::ReactionData);
NUVLO_STD_HASH(nuvlo::core::ReactionData);
