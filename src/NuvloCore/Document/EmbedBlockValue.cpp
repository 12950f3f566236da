/*
 * Hashes an embed by src and height, the same two members its equality compares.
 */
#include "NuvloCore/Document/EmbedBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void EmbedBlockValue::hashInto(Hasher& hasher) const { hasher.combine(src, height); }

}  // namespace nuvlo::core::block
