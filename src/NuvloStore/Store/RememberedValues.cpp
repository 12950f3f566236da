#include "NuvloStore/Store/RememberedValues.h"

#include <boost/json/object.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

namespace nuvlo::store::remembered {

namespace {

std::optional<boost::json::value> parsed(std::string_view text) {
    boost::system::error_code failure;
    boost::json::value value = boost::json::parse(text, failure);
    if (failure) return std::nullopt;
    return value;
}

}  // namespace

std::string optionalIDText(const std::optional<std::string>& id) {
    if (!id) return "null";
    return boost::json::serialize(boost::json::value(boost::json::string(*id)));
}

std::optional<std::string> optionalIDFromText(std::string_view text) {
    const auto value = parsed(text);
    if (!value || !value->is_string()) return std::nullopt;
    return std::string(value->get_string());
}

std::string idMapText(const IDMap& map) {
    boost::json::object object;
    for (const auto& [key, id] : map) object[key] = id;
    return boost::json::serialize(object);
}

IDMap idMapFromText(std::string_view text) {
    const auto value = parsed(text);
    if (!value || !value->is_object()) return {};
    IDMap map;
    for (const auto& [key, entry] : value->get_object()) {
        // A map with one value of another kind does not decode as a map of IDs at all.
        if (!entry.is_string()) return {};
        map.emplace(std::string(key), std::string(entry.get_string()));
    }
    return map;
}

}  // namespace nuvlo::store::remembered
