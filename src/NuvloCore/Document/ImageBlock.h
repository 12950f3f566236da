/*
 * Holds a block showing one image and pairs its members with wire keys in codingFields. The image
 * may be a URL or pixels in memory, both carried by the same value type.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/ImageElementValue.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A single image.
struct ImageBlock {
    std::string id;
    BlockType type = BlockType::image;
    std::int64_t indent = 0;
    // Starts as an empty local image, the variant's first alternative. While the image is local,
    // encoding writes a placeholder with a new id, so the pixels and filename are not sent.
    element::ImageElementValue userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ImageBlock::id), required("type", &ImageBlock::type),
                          required("indent", &ImageBlock::indent),
                          required("userDefinedValue", &ImageBlock::userDefinedValue)};
    }

    bool operator==(const ImageBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ImageBlock);
