/*
 * Compares unsupported blocks by every member but hashes only the JSON text they share.
 */
#include "NuvloCore/Document/UnsupportedBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool UnsupportedBlock::operator==(const UnsupportedBlock&) const = default;

void UnsupportedBlock::hashInto(Hasher& hasher) const { hasher.combine(json); }

}  // namespace nuvlo::core::block
