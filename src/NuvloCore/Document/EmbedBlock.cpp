#include "NuvloCore/Document/EmbedBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool EmbedBlock::operator==(const EmbedBlock&) const = default;

void EmbedBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
