#pragma once

// The JSON text forms of the store's remembered settings: an optional ID is kept as the JSON text
// of the string (or "null"), a map of IDs as the JSON text of an object of strings. Text that is
// no JSON of that shape reads as the default (absent, or the empty map).

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::store::remembered {

using IDMap = std::map<std::string, std::string>;

std::string optionalIDText(const std::optional<std::string>& id);
std::optional<std::string> optionalIDFromText(std::string_view text);

std::string idMapText(const IDMap& map);
IDMap idMapFromText(std::string_view text);

}  // namespace nuvlo::store::remembered
