#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/ImageElement.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// Images side by side, held as image elements directly (not through the element union).
struct GalleryBlock {
    std::string id;
    BlockType type = BlockType::gallery;
    std::int64_t indent = 0;
    std::vector<element::ImageElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &GalleryBlock::id), required("type", &GalleryBlock::type),
                          required("indent", &GalleryBlock::indent), required("elements", &GalleryBlock::elements)};
    }

    bool operator==(const GalleryBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::GalleryBlock);
