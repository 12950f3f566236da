#pragma once

// A byte count as a short text for people ("999 bytes", "2 KB", "1.5 MB", "1.23 GB"), in
// decimal units (1 KB = 1000 bytes), as file sizes are usually shown.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace orvane::essentials {

// The units a text may use, as bits to combine; no bit at all means every unit.
enum class ByteCountUnits : unsigned {
    bytes = 1u << 0,
    kilobytes = 1u << 1,
    megabytes = 1u << 2,
    gigabytes = 1u << 3,
    terabytes = 1u << 4,
    petabytes = 1u << 5,
    all = (1u << 6) - 1,
};
constexpr ByteCountUnits operator|(ByteCountUnits a, ByteCountUnits b) {
    return static_cast<ByteCountUnits>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

// The smallest allowed unit in which the rounded number stays below 1000 (else the largest
// allowed unit). Bytes and KB are whole numbers, MB has one decimal, larger units two; trailing
// zeros are dropped, thousands are grouped with commas. Zero is "Zero KB" (without KB: "Zero"
// and the smallest allowed unit).
std::string byteCountText(std::uint64_t count, ByteCountUnits allowed = ByteCountUnits::all);

// The text of the data's size in bytes.
std::string sizeText(std::span<const std::uint8_t> data, ByteCountUnits allowed = ByteCountUnits::all);
std::string sizeText(std::string_view data, ByteCountUnits allowed = ByteCountUnits::all);

}  // namespace orvane::essentials
