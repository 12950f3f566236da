/*
 * Compares image blocks by id, type, indent and image.
 */
#include "NuvloCore/Document/ImageBlock.h"

namespace nuvlo::core::block {

bool ImageBlock::operator==(const ImageBlock&) const = default;

}  // namespace nuvlo::core::block
