#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nuvlo::auth {

// Decodes base64url text (RFC 4648 section 5: "-" and "_" in place of "+" and "/"). Padding may
// be left out, as tokens do; "=" is restored until the length is a multiple of four. Nothing on
// any character outside the alphabet, on misplaced padding, or on a length that no padding can
// complete (one character left over).
std::optional<std::string> decodeBase64URL(std::string_view text);

}  // namespace nuvlo::auth
