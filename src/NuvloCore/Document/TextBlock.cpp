/*
 * Defines rich-text equality here, where NuvloElement is complete.
 */
#include "NuvloCore/Document/TextBlock.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::block {

bool TextBlock::operator==(const TextBlock&) const = default;

}  // namespace nuvlo::core::block
