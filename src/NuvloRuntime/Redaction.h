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

// Where a name stands: what of a name counts depends on it.
enum class NamePlace {
    header,  // an HTTP header line
    query,   // a link's query or fragment, a form, or a name=value pair that starts a text
    json,    // a key of JSON (or a dictionary dump), or the name of a ["name", "value"] pair
    text,    // a name=value pair in the middle of other text
};

// What of the value under a name is a secret.
enum class Secrecy {
    none,
    whole,       // the value, whatever its shape
    textValues,  // a string value only: the same name holds harmless numbers elsewhere
};

// Looks `name` up in the one table of the names whose values are secrets (tokens, passwords,
// keys, sign-in codes, cookies, the authorization headers and the object storage's
// credentials), without regard to case and to "-" and "_" ("writeKey", "write_key" and
// "WRITE-KEY" are one name). `code` is a sign-up or sign-in code in links, forms, JSON text and
// JSON numbers ({"code":654321}), and a status where it reads as one: a JSON number of an HTTP
// status ({"code":404}) and prose ("HTTP status code=401").
Secrecy secrecyOf(std::string_view name, NamePlace place);

// Whether the header's value is a secret (secrecyOf at NamePlace::header), spaces around the
// name ignored.
bool isSensitiveHeader(std::string_view name);

// The value as it may be logged: unchanged for harmless headers; for a sensitive one the marker,
// after the authentication scheme where the value starts with one ("Bearer <redacted>").
std::string redactHeader(std::string_view name, std::string_view value);

// The link without its user information and with the values of sensitive query and fragment
// parameters replaced by the marker.
std::string redactURL(std::string_view url);

// Free text (log messages, bodies, dumps): Bearer and Basic credentials, JSON Web Tokens
// wherever they stand, sensitive header lines, the whole value under a sensitive key (string,
// number, array or object; keys in double or single quotes, written with escapes, or JSON escaped
// inside a JSON string), ["name", "value"] pairs, sensitive name=value and "name: value" pairs
// and links (as redactURL). Runs in time linear in the text.
std::string redactText(std::string_view text);

// The longest text one log line carries; bodies beyond it are cut.
inline constexpr std::size_t kLogTextLimit = 32 * 1024;

// The longest text of a peer (a server's reason or message, another program's error) that one
// log line or notification quotes: enough to tell what went wrong, and a peer that sends
// megabytes does not fill the log or the screen with them.
inline constexpr std::size_t kPeerTextLimit = 1024;

// The text, or its first `limit` bytes (never splitting a UTF-8 sequence) followed by
// " [N bytes cut]". Not redacted: for texts that are read before they are logged.
std::string cutText(std::string_view text, std::size_t limit = kPeerTextLimit);

// redactText of the text, or of its first `limit` bytes (never splitting a UTF-8 sequence)
// followed by " [N bytes cut]" saying how much was left out. A sensitive value that the cut
// leaves open is hidden to the cut. The log sink writes every line this way.
std::string redactForLog(std::string_view text, std::size_t limit = kLogTextLimit);

}  // namespace nuvlo::runtime
