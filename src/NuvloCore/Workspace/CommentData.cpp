/*
 * Makes the reduced copy of a comment that a reply carries, filling in values for parts the
 * comment may lack.
 */
#include "NuvloCore/Workspace/CommentData.h"

namespace nuvlo::core {

CommentData::QuoteCommentData::QuoteCommentData(std::string commentID, CommentType typ, std::vector<NuvloBlock> blocks,
                                                bool hasQuoted, MemberData commentAuthor, Date createAt,
                                                Date updateAt)
    : commentID(std::move(commentID)),
      typ(typ),
      blocks(std::move(blocks)),
      hasQuoted(hasQuoted),
      commentAuthor(std::move(commentAuthor)),
      createAt(createAt),
      updateAt(updateAt) {}

// A missing typ becomes normal and missing blocks become an empty list, since the quote holds both
// outright; text, mentions and reactions are left out.
CommentData::QuoteCommentData CommentData::quoteCommentData() const {
    // A quote never says that it quotes in turn.
    return QuoteCommentData(commentID, typ.value_or(CommentType::normal), blocks.value_or(std::vector<NuvloBlock>{}),
                            false, commentAuthor, createAt, updateAt);
}

}  // namespace nuvlo::core
