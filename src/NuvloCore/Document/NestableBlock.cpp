#include "NuvloCore/Document/NestableBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool NestableBlock::operator==(const NestableBlock&) const = default;

void NestableBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, blocks); }

}  // namespace nuvlo::core::block
