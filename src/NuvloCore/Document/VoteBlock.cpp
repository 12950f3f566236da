#include "NuvloCore/Document/VoteBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool VoteBlock::operator==(const VoteBlock&) const = default;

void VoteBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, blocks, userDefinedValue); }

}  // namespace nuvlo::core::block
