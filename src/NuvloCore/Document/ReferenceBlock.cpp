/*
 * Defines equality of reference blocks over their common fields.
 */
#include "NuvloCore/Document/ReferenceBlock.h"

namespace nuvlo::core::block {

bool ReferenceBlock::operator==(const ReferenceBlock&) const = default;

}  // namespace nuvlo::core::block
