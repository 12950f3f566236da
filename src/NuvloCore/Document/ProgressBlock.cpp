#include "NuvloCore/Document/ProgressBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool ProgressBlock::operator==(const ProgressBlock&) const = default;

void ProgressBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
