#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nuvlo::aws {

using SHA256Digest = std::array<std::uint8_t, 32>;

// Both load libcrypto on their first call; platform::ModuleLoadError when it cannot be loaded.
SHA256Digest sha256(std::string_view data);
SHA256Digest hmacSHA256(std::string_view key, std::string_view data);

// Lower-case hexadecimal, as SigV4 writes hashes and signatures.
std::string hexEncode(const SHA256Digest& digest);
inline std::string sha256Hex(std::string_view data) { return hexEncode(sha256(data)); }

inline std::string_view asText(const SHA256Digest& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace nuvlo::aws
