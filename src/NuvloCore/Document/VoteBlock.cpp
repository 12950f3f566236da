/*
 * Defines vote equality here, where NuvloBlock is complete.
 */
#include "NuvloCore/Document/VoteBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::core::block {

bool VoteBlock::operator==(const VoteBlock&) const = default;

}  // namespace nuvlo::core::block
