#pragma once

// List and map helpers of the stores. None changes the list it is given: each returns a new one.
// Searches stop at the first match from the start of the list.

#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvane::essentials {

// The identity of a record: its `id` member, or what its `id()` returns.
template <class T>
decltype(auto) identityOf(const T& element) {
    if constexpr (requires { element.id(); }) {
        return element.id();
    } else {
        return (element.id);
    }
}

template <class T>
concept Identified = requires(const T& element) {
    { identityOf(element) == identityOf(element) } -> std::convertible_to<bool>;
};

template <class K>
concept HashableKey = std::equality_comparable<K> && requires(const K& key) {
    { std::hash<K>{}(key) } -> std::convertible_to<std::size_t>;
};

// The element at `index`, or nullptr when the index is negative or not below the count.
template <class T>
const T* safeElement(const std::vector<T>& list, std::ptrdiff_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return &list[static_cast<std::size_t>(index)];
}

// Replaces the first element with the id of `element`; never appends.
template <Identified T>
std::vector<T> updatingElement(const std::vector<T>& list, const T& element) {
    std::vector<T> result = list;
    for (auto& candidate : result) {
        if (identityOf(candidate) == identityOf(element)) {
            candidate = element;
            break;
        }
    }
    return result;
}

template <std::equality_comparable T>
std::vector<T> replacingElement(const std::vector<T>& list, const T& element, const T& replacement) {
    std::vector<T> result = list;
    for (auto& candidate : result) {
        if (candidate == element) {
            candidate = replacement;
            break;
        }
    }
    return result;
}

// `index` below the count.
template <class T>
std::vector<T> replacingElementAt(const std::vector<T>& list, std::size_t index, const T& element) {
    std::vector<T> result = list;
    result.at(index) = element;
    return result;
}

// Inserts before `index` (at the end when it equals the count).
template <class T>
std::vector<T> insertingElement(const std::vector<T>& list, const T& element, std::size_t index) {
    std::vector<T> result = list;
    if (index > result.size()) throw std::out_of_range("insertingElement: index beyond the end");
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(index), element);
    return result;
}

template <class T, class Predicate>
    requires std::predicate<Predicate&, const T&>
std::vector<T> removingFirst(const std::vector<T>& list, Predicate&& matches) {
    std::vector<T> result;
    result.reserve(list.size());
    bool removed = false;
    for (const auto& element : list) {
        if (!removed && std::invoke(matches, element)) {
            removed = true;
            continue;
        }
        result.push_back(element);
    }
    return result;
}

template <std::equality_comparable T>
std::vector<T> removingElement(const std::vector<T>& list, const T& element) {
    return removingFirst(list, [&](const T& candidate) { return candidate == element; });
}

template <Identified T>
std::vector<T> removingElementWithIDOf(const std::vector<T>& list, const T& element) {
    return removingFirst(list, [&](const T& candidate) { return identityOf(candidate) == identityOf(element); });
}

// One element per key (`key` maps an element to a hashable key). keepLast false: the first
// occurrence wins and keeps its place; true: the latest occurrence wins and moves to the end.
template <class T, class Key>
    requires std::invocable<Key&, const T&>
std::vector<T> removingDuplicates(const std::vector<T>& list, Key&& key, bool keepLast = false) {
    using K = std::remove_cvref_t<std::invoke_result_t<Key&, const T&>>;
    static_assert(HashableKey<K>, "removingDuplicates needs a key with equality and hashing");
    std::vector<std::optional<T>> kept;
    kept.reserve(list.size());
    std::unordered_map<K, std::size_t> positions;
    for (const auto& element : list) {
        auto [found, inserted] = positions.try_emplace(std::invoke(key, element), kept.size());
        if (inserted) {
            kept.emplace_back(element);
        } else if (keepLast) {
            kept[found->second].reset();
            found->second = kept.size();
            kept.emplace_back(element);
        }
    }
    std::vector<T> result;
    result.reserve(positions.size());
    for (auto& slot : kept) {
        if (slot) result.push_back(std::move(*slot));
    }
    return result;
}

template <Identified T>
std::vector<T> removingDuplicateIDs(const std::vector<T>& list, bool keepLast = false) {
    return removingDuplicates(list, [](const T& element) { return identityOf(element); }, keepLast);
}

template <class T>
    requires HashableKey<T>
std::vector<T> removingDuplicates(const std::vector<T>& list, bool keepLast = false) {
    return removingDuplicates(list, [](const T& element) -> const T& { return element; }, keepLast);
}

// Every entry of every map; a later map's value wins.
template <class Map>
Map mergedDictionary(const std::vector<Map>& maps) {
    Map result;
    for (const auto& map : maps) {
        for (const auto& [key, value] : map) result.insert_or_assign(key, value);
    }
    return result;
}

// The entries of both maps; where both hold a key, the first map's value wins.
template <class Map>
Map dictionaryUnion(const Map& first, const Map& second) {
    Map result = first;
    for (const auto& [key, value] : second) result.try_emplace(key, value);
    return result;
}

}  // namespace orvane::essentials