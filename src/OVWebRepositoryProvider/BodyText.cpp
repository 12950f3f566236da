#include "OVWebRepositoryProvider/BodyText.h"

#include <boost/json/value.hpp>

#include <optional>

#include "NuvloCore/Coding/DecodingError.h"
#include "NuvloCore/Coding/JSONText.h"
#include "OVWebRepositoryProvider/PrettyJSON.h"

namespace orvane::web {

std::string utf8OrEmpty(std::string_view bytes) { return isValidUTF8(bytes) ? std::string(bytes) : std::string(); }

namespace {

// A body that is a JSON array or object (what a strict JSON reader accepts at the top level).
std::optional<boost::json::value> structuredJSON(std::string_view body) {
    try {
        auto value = nuvlo::core::coding::parseJSON(body);
        if (value.is_array() || value.is_object()) return value;
    } catch (const nuvlo::core::coding::DecodingError&) {
    }
    return std::nullopt;
}

}  // namespace

std::string jsonText(std::string_view body) {
    if (auto value = structuredJSON(body)) return utf8OrEmpty(nuvlo::core::coding::serializeJSON(*value));
    return utf8OrEmpty(body);
}

std::string prettyBodyText(std::string_view body) {
    if (auto value = structuredJSON(body)) return utf8OrEmpty(prettyJSON(*value));
    return utf8OrEmpty(body);
}

}  // namespace orvane::web
