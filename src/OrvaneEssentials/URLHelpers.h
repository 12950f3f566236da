#pragma once

#include <string>
#include <string_view>

namespace orvane::essentials {

// The link up to its first "?" (a fragment after the query goes with it; one without a query
// stays). The link unchanged when what is left is not a link.
std::string withoutQuery(std::string_view url);

}  // namespace orvane::essentials