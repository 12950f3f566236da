/*
 * Guesses a MIME type and file extension by looking up the first byte of the data in a fixed
 * table. All four public functions end in kindOf, the text overloads after viewing their
 * characters as bytes.
 */
#include "OrvaneEssentials/DataKind.h"

#include <array>

namespace orvane::essentials {

namespace {

struct Kind {
    std::uint8_t firstByte;
    std::string_view mimeType;
    std::string_view fileExtension;
};

// TIFF has two entries because its files start with either "I" or "M", depending on byte order.
constexpr std::array kKinds{
    Kind{0xFF, "image/jpeg", "jpeg"},     Kind{0x89, "image/png", "png"},
    Kind{0x47, "image/gif", "gif"},       Kind{0x49, "image/tiff", "tiff"},
    Kind{0x4D, "image/tiff", "tiff"},     Kind{0x25, "application/pdf", "pdf"},
    Kind{0xD0, "application/vnd", "vnd"}, Kind{0x46, "text/plain", "txt"},
};
constexpr Kind kOther{0, "application/octet-stream", "uknown"};

const Kind& kindOf(std::span<const std::uint8_t> data) {
    // front() on an empty span is undefined, so this test must come first.
    if (data.empty()) return kOther;
    for (const auto& kind : kKinds) {
        if (kind.firstByte == data.front()) return kind;
    }
    return kOther;
}

std::span<const std::uint8_t> bytes(std::string_view data) {
    return {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()};
}

}  // namespace

// The view points into a constant with static lifetime, so it outlives the data examined.
std::string_view mimeType(std::span<const std::uint8_t> data) { return kindOf(data).mimeType; }
std::string_view mimeType(std::string_view data) { return mimeType(bytes(data)); }
std::string_view fileExtension(std::span<const std::uint8_t> data) { return kindOf(data).fileExtension; }
std::string_view fileExtension(std::string_view data) { return fileExtension(bytes(data)); }

}  // namespace orvane::essentials
