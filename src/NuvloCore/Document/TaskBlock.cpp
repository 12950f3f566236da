/*
 * Defines task group equality here, where NuvloBlock is complete.
 */
#include "NuvloCore/Document/TaskBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::core::block {

bool TaskBlock::operator==(const TaskBlock&) const = default;

}  // namespace nuvlo::core::block
