/*
 * Compares embed blocks member by member, including the page's address and height.
 */
#include "NuvloCore/Document/EmbedBlock.h"

namespace nuvlo::core::block {

bool EmbedBlock::operator==(const EmbedBlock&) const = default;

}  // namespace nuvlo::core::block
