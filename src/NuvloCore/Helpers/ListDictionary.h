#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace nuvlo::core {

// A map from each element's key (`key`: a member pointer or a function of the element) to the
// element; the last element with a key wins.
template <class T, class Key>
    requires std::invocable<Key&, const T&>
auto dictionaryKeyedBy(const std::vector<T>& list, Key&& key) {
    using K = std::remove_cvref_t<std::invoke_result_t<Key&, const T&>>;
    std::unordered_map<K, T> result;
    result.reserve(list.size());
    for (const auto& element : list) result.insert_or_assign(std::invoke(key, element), element);
    return result;
}

template <class T, class Key>
    requires std::invocable<Key&, const T&> &&
             std::convertible_to<std::invoke_result_t<Key&, const T&>, std::string>
std::unordered_map<std::string, T> stringKeyedDictionary(const std::vector<T>& list, Key&& key) {
    std::unordered_map<std::string, T> result;
    result.reserve(list.size());
    for (const auto& element : list) result.insert_or_assign(std::string(std::invoke(key, element)), element);
    return result;
}

}  // namespace nuvlo::core