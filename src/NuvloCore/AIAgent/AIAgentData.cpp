/*
 * Sorts agents by the integer in their decoration, and converts that decoration to and from JSON.
 * The sort index stays text through decoding and is parsed only while sorting, so a malformed one
 * costs an agent its position, not its decoding.
 */
#include "NuvloCore/AIAgent/AIAgentData.h"

#include <algorithm>

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Document/DecimalInteger.h"

namespace nuvlo::core {

std::vector<AIAgentData> sortedByAppDecoration(const std::vector<AIAgentData>& agents) {
    constexpr std::int64_t kUnsortedKey = 99999;
    // Each index is parsed once here, not on every comparison. The pointers refer into `agents`,
    // so no agent is copied until the order is final.
    std::vector<std::pair<std::int64_t, const AIAgentData*>> keyed;
    keyed.reserve(agents.size());
    for (const auto& agent : agents) {
        std::optional<std::int64_t> key;
        if (agent.appDecoration && agent.appDecoration->sortIndex) key = parseDecimalInteger(*agent.appDecoration->sortIndex);
        keyed.emplace_back(key.value_or(kUnsortedKey), &agent);
    }
    // Indices "10", "9" and none give keys 10, 9 and 99999, hence the order 9, 10, none; an
    // explicit "100000" lands after the agents without an index.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<AIAgentData> sorted;
    sorted.reserve(agents.size());
    for (const auto& [key, agent] : keyed) sorted.push_back(*agent);
    return sorted;
}

}  // namespace nuvlo::core

namespace nuvlo::core::coding {

using AppDecoration = AIAgentData::AppDecoration;

// A logo that is missing, null, not a string or not a URL is absent; it never fails the agent.
AppDecoration Coder<AppDecoration>::decode(const ValueReader& reader) {
    AppDecoration decoration;
    if (const auto* logo = reader.find("logo"); logo != nullptr && logo->is_string()) {
        decoration.logo = URL::parse(std::string_view(logo->get_string()));
    }
    decoration.placeholder = reader.required<std::string>("placeholder");
    decoration.sortIndex = reader.optional<std::string>("sortIndex");
    return decoration;
}

boost::json::value Coder<AppDecoration>::encode(const AppDecoration& decoration) {
    return RecordCoder<AppDecoration>::encode(decoration);
}

}  // namespace nuvlo::core::coding
