#include "NuvloCore/Document/DividerBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool DividerBlock::operator==(const DividerBlock&) const = default;

void DividerBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent); }

}  // namespace nuvlo::core::block
