#pragma once

// The one place that decides what of a header, a link or a text may reach the log. Every log
// line passes through redactText (the shared log sink applies it); components that log headers
// or links call the specific helpers, which know more about their input.

#include <cstddef>
#include <string>
#include <string_view>

namespace nuvlo::runtime {

// Stands where a secret was.
inline constexpr std::string_view kRedactedMarker = "<redacted>";

// Authorization, Proxy-Authorization, Cookie, Set-Cookie, X-Amz-Security-Token and any header
// whose name speaks of a token, secret, password or API key; case-insensitive.
bool isSensitiveHeader(std::string_view name);

// Query, form and JSON names whose values are credentials: token, access_token, refresh_token,
// password, client_secret, X-Amz-Signature, X-Amz-Credential, X-Amz-Security-Token, ...;
// case-insensitive. `code` (an authorization code) counts in links and forms only, where
// `inQuery` is true: as a JSON key it names status and reaction codes.
bool isSensitiveName(std::string_view name, bool inQuery = true);

// The value as it may be logged: unchanged for harmless headers; for a sensitive one the marker,
// after the authentication scheme where the value starts with one ("Bearer <redacted>").
std::string redactHeader(std::string_view name, std::string_view value);

// The link without its user information and with the values of sensitive query and fragment
// parameters replaced by the marker.
std::string redactURL(std::string_view url);

// Free text (log messages, bodies, dumps): Bearer and Basic credentials, JSON Web Tokens
// wherever they stand, sensitive header lines, the whole value under a sensitive key (string,
// number, array or object; keys in double or single quotes, written with escapes, or JSON escaped
// inside a JSON string), ["name", "value"] pairs, sensitive name=value pairs and links (as
// redactURL). Runs in time linear in the text.
std::string redactText(std::string_view text);

// The longest text one log line carries; bodies beyond it are cut.
inline constexpr std::size_t kLogTextLimit = 32 * 1024;

// redactText of the text, or of its first `limit` bytes (never splitting a UTF-8 sequence)
// followed by " [N bytes cut]" saying how much was left out. A sensitive value that the cut
// leaves open is hidden to the cut. The log sink writes every line this way.
std::string redactForLog(std::string_view text, std::size_t limit = kLogTextLimit);

}  // namespace nuvlo::runtime
