#include "NuvloCore/Document/ImageBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool ImageBlock::operator==(const ImageBlock&) const = default;

void ImageBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
