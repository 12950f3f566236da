/*
 * Compares galleries with their images in order, so the same images rearranged are unequal.
 */
#include "NuvloCore/Document/GalleryBlock.h"

namespace nuvlo::core::block {

bool GalleryBlock::operator==(const GalleryBlock&) const = default;

}  // namespace nuvlo::core::block
