#include "OVWebRepositoryProvider/PrettyJSON.h"

#include "NuvloCore/Helpers/JSONHelpers.h"

namespace orvane::web {

std::string prettyJSON(const boost::json::value& value) {
    using nuvlo::core::JSONWritingOptions;
    return nuvlo::core::serializeJSON(value, JSONWritingOptions::prettyPrinted | JSONWritingOptions::sortedKeys);
}

}  // namespace orvane::web
