// The record coders of the workspace models, kept in one translation unit so that the JSON
// machinery is compiled once for all of them. Records with a wire form of their own keep their
// coders beside their other code.

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Workspace/AuthData.h"
#include "NuvloCore/Workspace/CommentData.h"
#include "NuvloCore/Workspace/Connection.h"
#include "NuvloCore/Workspace/FieldDatumValue.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Workspace/FieldOptions.h"
#include "NuvloCore/Workspace/FilterData.h"
#include "NuvloCore/Workspace/GroupData.h"
#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"
#include "NuvloCore/Workspace/MemberData.h"
#include "NuvloCore/Workspace/NextQuery.h"
#include "NuvloCore/Workspace/NuvloData.h"
#include "NuvloCore/Workspace/ReactionData.h"
#include "NuvloCore/Workspace/TokenInfo.h"
#include "NuvloCore/Workspace/UserInfo.h"
#include "NuvloCore/Workspace/ViewInfo.h"
#include "NuvloCore/Workspace/WorkspaceData.h"
#include "NuvloCore/Workspace/WorkspaceInvitationData.h"

// The wire forms of two comment fields that differ from their types' usual ones.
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

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::AuthData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::CommentData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::CommentData::QuoteCommentData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::Connection)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::RelationData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::FieldInfo)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::FieldOptions)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::FilterData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::GroupData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceGroupsData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceMemoryGroupsData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::GroupViewNuvlosStat)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::MemberData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::NextQuery)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::NuvloData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::NuvloData::LocalProperties)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::ReactionData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::TokenInfo)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::UserInfo)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::ViewInfo)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceData)
NUVLO_DEFINE_RECORD_CODER(nuvlo::core::WorkspaceInvitationData)
