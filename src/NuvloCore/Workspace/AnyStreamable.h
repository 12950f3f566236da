#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"
#include "OrvaneEssentials/Collections.h"

namespace nuvlo::core {

namespace paging_detail {

template <class T>
std::vector<T> concatenated(const std::vector<T>& front, const std::vector<T>& back) {
    std::vector<T> items;
    items.reserve(front.size() + back.size());
    items.insert(items.end(), front.begin(), front.end());
    items.insert(items.end(), back.begin(), back.end());
    return items;
}

}  // namespace paging_detail

// A page of items with the time cursor of the page that follows. Merges need items with a
// std::hash (whole-item equality decides what is a repeat); update and updating need items with
// an id().
template <class T>
struct AnyStreamable {
    std::vector<T> items;
    std::optional<Date> nextTs;

    // A page with no items whose cursor is now.
    static AnyStreamable empty() { return {{}, Date::now()}; }

    // A newer page in front of this one: a page without items is simply replaced by `other`;
    // otherwise the items of `other` come first, repeats are removed, and this page keeps its
    // own cursor.
    AnyStreamable prepending(const AnyStreamable& other, bool keepLast) const {
        if (items.empty()) return other;
        return {orvane::essentials::removingDuplicates(paging_detail::concatenated(other.items, items), keepLast), nextTs};
    }

    // An older page behind this one; the result takes the cursor of `other`.
    AnyStreamable appending(const AnyStreamable& other, bool keepLast) const {
        return {orvane::essentials::removingDuplicates(paging_detail::concatenated(items, other.items), keepLast),
                other.nextTs};
    }

    template <class Transform>
    auto map(Transform&& transform) const {
        using U = std::decay_t<std::invoke_result_t<Transform&, const T&>>;
        AnyStreamable<U> page{{}, nextTs};
        page.items.reserve(items.size());
        for (const auto& item : items) page.items.push_back(transform(item));
        return page;
    }

    // `transform` gives a std::optional; absent results are left out.
    template <class Transform>
    auto compactMap(Transform&& transform) const {
        using U = typename std::decay_t<std::invoke_result_t<Transform&, const T&>>::value_type;
        AnyStreamable<U> page{{}, nextTs};
        for (const auto& item : items) {
            if (auto result = transform(item)) page.items.push_back(std::move(*result));
        }
        return page;
    }

    // Replaces the first item with the same id() in place; nothing changes when none matches.
    void update(const T& item) {
        for (auto& candidate : items) {
            if (candidate.id() == item.id()) {
                candidate = item;
                return;
            }
        }
    }

    AnyStreamable updating(const T& item) const { return {orvane::essentials::updatingElement(items, item), nextTs}; }

    // A copy in which the first item equal to `original` is replaced by `replacement`.
    AnyStreamable replacing(const T& original, const T& replacement) const {
        return {orvane::essentials::replacingElement(items, original, replacement), nextTs};
    }

    // A copy without the first item equal to `item`.
    AnyStreamable removing(const T& item) const { return {orvane::essentials::removingElement(items, item), nextTs}; }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("items", &AnyStreamable::items), optional("nextTs", &AnyStreamable::nextTs)};
    }
    bool operator==(const AnyStreamable&) const = default;
};

}  // namespace nuvlo::core