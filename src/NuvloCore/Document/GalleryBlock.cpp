#include "NuvloCore/Document/GalleryBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool GalleryBlock::operator==(const GalleryBlock&) const = default;

void GalleryBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, elements); }

}  // namespace nuvlo::core::block
