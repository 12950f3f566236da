/*
 * Models one comment of a thread together with the smaller quote of another comment that it may
 * carry. Each struct lists its JSON keys in codingFields(), and the coders declared at the end of
 * the header work from those lists. A comment tolerates many absent keys, while a quote needs
 * nearly all of its own, so quoteCommentData() fills the gaps when it turns one into the other.
 * Two fields of the quote have shapes of their own on the wire and name a marker type that selects
 * their handling.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "NuvloCore/Hasher.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Workspace/ReactionData.h"

namespace nuvlo::core {

namespace comment_coding {
// These two types are used only as tags: naming one in required<...> changes how that single field
// is read, while the member keeps its ordinary C++ type.
struct AnyValueMarker;  // the quote's "text": present, value ignored
struct DateOrDateList;  // the quote's dates: a date, or a list whose first date counts
}  // namespace comment_coding

// One comment of a post's thread.
struct CommentData {
    enum class CommentType { normal, system };

    // Both languages are optional, so an object with neither is still a Text and does not equal a
    // comment whose text is absent.
    struct Text {
        std::optional<std::string> en;
        std::optional<std::string> zh;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("en", &Text::en), optional("zh", &Text::zh)};
        }
        bool operator==(const Text&) const = default;
    };

    // The short copy of another comment that a reply carries.
    struct QuoteCommentData {
        // An empty marker: all values are equal.
        struct QuoteCommentDataText {
            // The empty tuple names no keys, so nothing of the quoted wording is kept; readers of
            // a quote take its content from blocks.
            static constexpr auto codingFields() { return std::tuple{}; }
            bool operator==(const QuoteCommentDataText&) const = default;
        };

        std::string commentID;
        CommentType typ = CommentType::normal;
        QuoteCommentDataText text;
        std::vector<NuvloBlock> blocks;
        // The full constructor always sets this, but a decoded quote without the key leaves it
        // unset. Unset and false compare unequal, so such a quote differs from one built by
        // quoteCommentData() even if all else matches.
        std::optional<bool> hasQuoted;
        MemberData commentAuthor;
        Date createAt;
        Date updateAt;

        QuoteCommentData() = default;
        // Takes no argument for text, because the marker has no state to pass.
        QuoteCommentData(std::string commentID, CommentType typ, std::vector<NuvloBlock> blocks, bool hasQuoted,
                         MemberData commentAuthor, Date createAt, Date updateAt);

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("typ", &QuoteCommentData::typ),
                              required<comment_coding::AnyValueMarker>("text", &QuoteCommentData::text),
                              required("blocks", &QuoteCommentData::blocks),
                              required<comment_coding::DateOrDateList>("createAt", &QuoteCommentData::createAt),
                              required<comment_coding::DateOrDateList>("updateAt", &QuoteCommentData::updateAt),
                              required("commentId", &QuoteCommentData::commentID),
                              optional("hasQuoted", &QuoteCommentData::hasQuoted),
                              required("commentAuthor", &QuoteCommentData::commentAuthor)};
        }
        bool operator==(const QuoteCommentData&) const = default;
    };

    // The date a quote gets from an empty list of dates (0001-01-01 00:00 UTC).
    static constexpr double kDistantPastSecondsSince1970 = -62135769600.0;

    std::string commentID;
    // Absent stays distinct from normal here, so equality tells the two apart; quoteCommentData()
    // is where absent is read as normal.
    std::optional<CommentType> typ;
    std::optional<Text> text;
    std::optional<std::vector<NuvloBlock>> blocks;
    std::optional<bool> hasQuoted;
    MemberData commentAuthor;
    std::optional<std::vector<MemberData>> mentionedMemberInfo;
    // Held by value, which works because a quote has no such field itself: quoting stops at one
    // level.
    std::optional<QuoteCommentData> quoteCommentInfo;
    std::optional<std::vector<ReactionData>> reactionInfo;
    Date createAt;
    Date updateAt;

    // Refers to the member itself, so the result must not outlive the comment.
    const std::string& id() const noexcept { return commentID; }

    // The quote of this comment, as a reply to it carries it.
    QuoteCommentData quoteCommentData() const;

    // Only the ID, the author and the two dates are required. The dates use the ordinary Date
    // handling, unlike those of a quote, which may also come as lists.
    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{optional("typ", &CommentData::typ), optional("text", &CommentData::text),
                          optional("blocks", &CommentData::blocks),
                          required("commentId", &CommentData::commentID),
                          optional("hasQuoted", &CommentData::hasQuoted),
                          required("commentAuthor", &CommentData::commentAuthor),
                          optional("mentionedMemberInfo", &CommentData::mentionedMemberInfo),
                          optional("quoteCommentInfo", &CommentData::quoteCommentInfo),
                          optional("reactionInfo", &CommentData::reactionInfo),
                          required("createAt", &CommentData::createAt),
                          required("updateAt", &CommentData::updateAt)};
    }
    // Compares the whole content, not just the ID: the same comment before and after a new
    // reaction is unequal. Compare id() to ask whether two values are the same comment.
    bool operator==(const CommentData&) const = default;
};

}  // namespace nuvlo::core
// An explicit specialisation has to be declared before anything would instantiate the general
// template for this enum, so it stands ahead of the coder declarations.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::CommentData::CommentType> {
    using T = nuvlo::core::CommentData::CommentType;
    static constexpr std::string_view typeName = "CommentType";
    static constexpr std::array cases{std::pair{T::normal, std::string_view("normal")},
                                      std::pair{T::system, std::string_view("system")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::CommentData);
NUVLO_DECLARE_CODER(nuvlo::core::CommentData::QuoteCommentData);
NUVLO_STD_HASH(nuvlo::core::CommentData);
NUVLO_STD_HASH(nuvlo::core::CommentData::QuoteCommentData);
