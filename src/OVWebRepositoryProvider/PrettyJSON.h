#pragma once

#include <boost/json/fwd.hpp>

#include <string>

namespace orvane::web {

// Indented JSON text, two spaces a level, object keys sorted; scalars as the compact writer
// writes them.
std::string prettyJSON(const boost::json::value& value);

}  // namespace orvane::web
