#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Date.h"

namespace nuvlo {

namespace paging_detail {

// The list without repeated items (whole-item equality). With keepLast false the first
// occurrence stays in place; with keepLast true each repeat takes the earlier copy out and goes
// to the current end of the result.
template <class T>
std::vector<T> removingDuplicates(const std::vector<T>& list, bool keepLast) {
    struct ByItemHash {
        const std::vector<T>* list;
        std::size_t operator()(std::size_t index) const { return std::hash<T>{}((*list)[index]); }
    };
    struct ByItemEquality {
        const std::vector<T>* list;
        bool operator()(std::size_t lhs, std::size_t rhs) const { return (*list)[lhs] == (*list)[rhs]; }
    };
    // Input index of an item -> its slot in `slots`; a slot is emptied when its item moves on.
    std::unordered_map<std::size_t, std::size_t, ByItemHash, ByItemEquality> seen(
        list.size(), ByItemHash{&list}, ByItemEquality{&list});
    std::vector<std::optional<std::size_t>> slots;
    slots.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        const auto [found, inserted] = seen.try_emplace(index, slots.size());
        if (inserted) {
            slots.emplace_back(index);
        } else if (keepLast) {
            slots[found->second].reset();
            found->second = slots.size();
            slots.emplace_back(index);
        }
    }
    std::vector<T> result;
    result.reserve(seen.size());
    for (const auto& slot : slots) {
        if (slot) result.push_back(list[*slot]);
    }
    return result;
}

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
// std::hash; update and updating need items with an id().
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
        return {paging_detail::removingDuplicates(paging_detail::concatenated(other.items, items), keepLast), nextTs};
    }

    // An older page behind this one; the result takes the cursor of `other`.
    AnyStreamable appending(const AnyStreamable& other, bool keepLast) const {
        return {paging_detail::removingDuplicates(paging_detail::concatenated(items, other.items), keepLast),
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

    AnyStreamable updating(const T& item) const {
        AnyStreamable copy = *this;
        copy.update(item);
        return copy;
    }

    // A copy in which the first item equal to `original` is replaced by `replacement`.
    AnyStreamable replacing(const T& original, const T& replacement) const {
        AnyStreamable copy = *this;
        for (auto& candidate : copy.items) {
            if (candidate == original) {
                candidate = replacement;
                break;
            }
        }
        return copy;
    }

    // A copy without the first item equal to `item`.
    AnyStreamable removing(const T& item) const {
        AnyStreamable copy = *this;
        for (auto position = copy.items.begin(); position != copy.items.end(); ++position) {
            if (*position == item) {
                copy.items.erase(position);
                break;
            }
        }
        return copy;
    }

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("items", &AnyStreamable::items), optional("nextTs", &AnyStreamable::nextTs)};
    }
    bool operator==(const AnyStreamable&) const = default;
};

}  // namespace nuvlo
