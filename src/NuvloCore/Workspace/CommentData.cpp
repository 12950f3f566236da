#include "NuvloCore/Workspace/CommentData.h"

#include "NuvloCore/Coding/Coder.h"

namespace nuvlo::core::comment_coding {

struct AnyValueMarker {
    using Marker = CommentData::QuoteCommentData::QuoteCommentDataText;
    static Marker decode(const coding::ValueReader&) { return {}; }
    static boost::json::value encode(const Marker&) { return boost::json::object(); }
};

struct DateOrDateList {
    static Date decode(const coding::ValueReader& reader) {
        if (reader.json().is_array()) {
            try {
                const auto dates = coding::Coder<std::vector<Date>>::decode(reader);
                return dates.empty() ? Date::fromSecondsSince1970(CommentData::kDistantPastSecondsSince1970)
                                     : dates.front();
            } catch (const coding::DecodingError&) {
                // The single-date attempt below reports the failure.
            }
        }
        return coding::Coder<Date>::decode(reader);
    }
    static boost::json::value encode(const Date& date) { return coding::Coder<Date>::encode(date); }
};

}  // namespace nuvlo::core::comment_coding

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::CommentData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::CommentData::QuoteCommentData)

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

CommentData::QuoteCommentData CommentData::quoteCommentData() const {
    // A quote never says that it quotes in turn.
    return QuoteCommentData(commentID, typ.value_or(CommentType::normal), blocks.value_or(std::vector<NuvloBlock>{}),
                            false, commentAuthor, createAt, updateAt);
}

}  // namespace nuvlo::core