#pragma once

// The kind of file data as judged by its first byte alone.

#include <cstdint>
#include <span>
#include <string_view>

namespace orvane::essentials {

// "image/png" for data starting with 0x89, ...; "application/octet-stream" for any other first
// byte and for empty data.
std::string_view mimeType(std::span<const std::uint8_t> data);
std::string_view mimeType(std::string_view data);

// "png", "jpeg", ...; "uknown" (sic: the text other components compare with) otherwise.
std::string_view fileExtension(std::span<const std::uint8_t> data);
std::string_view fileExtension(std::string_view data);

}  // namespace orvane::essentials