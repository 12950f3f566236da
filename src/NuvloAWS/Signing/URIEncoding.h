#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::aws {

// Percent-encoding as SigV4 and S3 want it (RFC 3986): every byte except the unreserved
// characters A-Z a-z 0-9 - . _ ~ becomes %XX with upper-case hex digits. With keepSlash, '/'
// stays as it is, so a path or an object key keeps its segments.
std::string uriEncode(std::string_view text, bool keepSlash = false);

// Each segment of a '/'-separated path percent-encoded, the separators kept.
inline std::string uriEncodePath(std::string_view path) { return uriEncode(path, true); }

// Undoes percent-encoding; nullopt when a '%' is not followed by two hex digits.
std::optional<std::string> uriDecode(std::string_view text);

}  // namespace nuvlo::aws
