#include "NuvloCore/Document/ReferenceBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool ReferenceBlock::operator==(const ReferenceBlock&) const = default;

void ReferenceBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent); }

}  // namespace nuvlo::core::block
