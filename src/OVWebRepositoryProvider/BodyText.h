#pragma once

#include <string>
#include <string_view>

#include "OrvaneEssentials/UTF8.h"

namespace orvane::web {

using orvane::essentials::isValidUTF8;

// The bytes when they are valid UTF-8, else the empty text.
std::string utf8OrEmpty(std::string_view bytes);

// The text of a response body used as the reason of an HTTP error: compact JSON when the body
// is a JSON array or object, else the body as UTF-8, else the empty text.
std::string jsonText(std::string_view body);

// The body for the `data` log option: pretty-printed JSON with sorted keys when the body is a
// JSON array or object, else the body as UTF-8, else the empty text.
std::string prettyBodyText(std::string_view body);

}  // namespace orvane::web
