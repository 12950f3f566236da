#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace nuvlo::core {

// Pixels held in memory: `width` × `height` pixels, four bytes each (red, green, blue, alpha),
// rows top to bottom without padding. Shared by std::shared_ptr<const RGBAImage>; holders
// compare images by identity, not by their pixels.
struct RGBAImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

using SharedRGBAImage = std::shared_ptr<const RGBAImage>;

}  // namespace nuvlo::core