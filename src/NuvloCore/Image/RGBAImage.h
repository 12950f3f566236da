#pragma once

#include <cstdint>
#include <vector>

namespace nuvlo {

// An image held in memory on this machine: rows of 8-bit red, green, blue and alpha samples,
// top row first. Holders share one through std::shared_ptr<const RGBAImage> and compare and
// hash it by identity, never by its pixels.
struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

}  // namespace nuvlo
