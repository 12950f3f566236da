#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Workspace/AnyStreamable.h"
#include "NuvloCore/Workspace/NextQuery.h"

namespace nuvlo::core {

// A page of items with the query that selects the page that follows. Merges need items with a
// std::hash.
template <class T>
struct AnyQueryStreamable {
    std::vector<T> items;
    std::optional<NextQuery> nextQuery;

    // An older page behind this one; the result takes the query of `other`.
    AnyQueryStreamable appending(const AnyQueryStreamable& other, bool keepLast) const {
        return {orvane::essentials::removingDuplicates(paging_detail::concatenated(items, other.items), keepLast),
                other.nextQuery};
    }

    // A newer page in front of this one (also when this page has no items); the result keeps
    // this page's query. With keepFirst the first occurrence of each item stays.
    AnyQueryStreamable prepending(const AnyQueryStreamable& other, bool keepFirst) const {
        return {orvane::essentials::removingDuplicates(paging_detail::concatenated(other.items, items), !keepFirst),
                nextQuery};
    }

    template <class Transform>
    auto map(Transform&& transform) const {
        using U = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
        AnyQueryStreamable<U> page{{}, nextQuery};
        page.items.reserve(items.size());
        for (const auto& item : items) page.items.push_back(transform(item));
        return page;
    }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("items", &AnyQueryStreamable::items),
                          optional("nextQuery", &AnyQueryStreamable::nextQuery)};
    }
};

}  // namespace nuvlo::core