/*
 * Describes the query parameters of the list requests as plain structs whose codingFields tie
 * members to wire keys. An empty optional member is left out, while a required one is sent even at
 * its default. The statistics query is not encoded directly: it is first converted to its
 * stringified twin, because its group-by and filters are nested values and a query item holds
 * text.
 */
#pragma once

// Parameters of the list endpoints, sent as query items (dates as whole seconds since 1970).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloRuntime/Date.h"
#include "NuvloCore/Workspace/FieldInfo.h"
#include "NuvloCore/Workspace/FilterData.h"

namespace nuvlo::store {

// Newest first is desc, -1 on the wire; oldest first asc, 1. Any other integer does not decode.
enum class ListOrder { asc = 1, desc = -1 };

// Tag is not used in the body. It only makes MemberOnlyQuery and ListPinNuvloQuery distinct types
// with the same single key, so one cannot be passed for the other.
template <class Tag>
struct MemberQuery {
    std::string memberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{required("memberId", &MemberQuery::memberID)};
    }
};

using MemberOnlyQuery = MemberQuery<struct MemberOnlyQueryTag>;
using ListPinNuvloQuery = MemberQuery<struct ListPinNuvloQueryTag>;

// The form callers fill in. Its own top-level keys are not what travels, since the request takes
// those from the stringified struct; the keys of GroupBy do reach the service, inside the JSON
// text.
struct ListGroupViewNuvlosStatQuery {
    struct GroupBy {
        std::string fieldId;
        core::FieldInfo::FieldType type = core::FieldInfo::FieldType::text;
        std::vector<std::string> groups;

        static constexpr auto codingFields() {
            using namespace core::coding;
            return std::tuple{required("fieldId", &GroupBy::fieldId), required("type", &GroupBy::type),
                              required("groups", &GroupBy::groups)};
        }
    };

    GroupBy groupBy;
    std::optional<core::FilterLogicalOperator> filterLogicalOperator;
    // Required, so a query without filters still sends the key, as the text of an empty JSON
    // array.
    std::vector<core::FilterData> filters;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using Q = ListGroupViewNuvlosStatQuery;
        return std::tuple{required("groupBy", &Q::groupBy), optional("filterLogicalOperator", &Q::filterLogicalOperator),
                          required("filters", &Q::filters)};
    }
};

// The statistics query as it travels: group-by and filters as JSON text.
struct ListGroupViewNuvlosStatStringifiedQuery {
    std::string groupBy;
    std::optional<core::FilterLogicalOperator> filterLogicalOperator;
    std::string filters;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using Q = ListGroupViewNuvlosStatStringifiedQuery;
        return std::tuple{required("groupBy", &Q::groupBy), optional("filterLogicalOperator", &Q::filterLogicalOperator),
                          required("filters", &Q::filters)};
    }
};

struct ListNuvlosQuery {
    using Order = ListOrder;

    std::optional<std::string> workspaceID;
    std::optional<std::string> receiverID;  // one ID under the plural key
    std::optional<std::string> nuvloID;
    // The only required key here: a query with nothing else set still sends memberId, even when
    // the string is empty.
    std::string memberID;
    std::optional<std::string> authorID;
    std::optional<std::string> text;
    std::optional<core::Date> until;
    std::optional<std::int64_t> limit;
    std::optional<Order> order;
    std::optional<std::string> starredByMemberID;

    static constexpr auto codingFields() {
        using namespace core::coding;
        using Q = ListNuvlosQuery;
        return std::tuple{optional("workspaceId", &Q::workspaceID), optional("receiverIds", &Q::receiverID),
                          optional("nuvloId", &Q::nuvloID),         required("memberId", &Q::memberID),
                          optional("authorId", &Q::authorID),       optional("text", &Q::text),
                          optional("until", &Q::until),             optional("limit", &Q::limit),
                          optional("order", &Q::order),             optional("starredByMemberId", &Q::starredByMemberID)};
    }
};

// Paging for comments, direct messages and threads. Unlike ListNuvlosQuery, it sends limit and
// order every time.
struct ListQuery {
    using Order = ListOrder;

    std::optional<core::Date> until;
    // Zero is sent as it is and not left out, so callers set the page size they want.
    std::int64_t limit = 0;
    Order order = Order::desc;

    static constexpr auto codingFields() {
        using namespace core::coding;
        return std::tuple{optional("until", &ListQuery::until), required("limit", &ListQuery::limit),
                          required("order", &ListQuery::order)};
    }
};

}  // namespace nuvlo::store
// Declares the coder whose bodies are in ListQueries.cpp. It must be visible before
// Coder<ListOrder> is first used, so code that encodes these queries includes this header.
NUVLO_DECLARE_CODER(nuvlo::store::ListOrder);
