/*
 * Cuts a link at its first question mark, returning it whole when Boost.URL cannot parse the part
 * before or that part is empty.
 */
#include "OrvaneEssentials/URLHelpers.h"

#include <boost/url/parse.hpp>

namespace orvane::essentials {

std::string withoutQuery(std::string_view url) {
    const std::string_view beforeQuery = url.substr(0, url.find('?'));
    if (beforeQuery.empty() || !boost::urls::parse_uri_reference(beforeQuery)) return std::string(url);
    return std::string(beforeQuery);
}

}  // namespace orvane::essentials
