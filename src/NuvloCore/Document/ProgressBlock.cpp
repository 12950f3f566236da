/*
 * Defines equality of progress bar blocks, member by member.
 */
#include "NuvloCore/Document/ProgressBlock.h"

namespace nuvlo::core::block {

bool ProgressBlock::operator==(const ProgressBlock&) const = default;

}  // namespace nuvlo::core::block
