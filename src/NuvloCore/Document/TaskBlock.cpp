#include "NuvloCore/Document/TaskBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool TaskBlock::operator==(const TaskBlock&) const = default;

void TaskBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, blocks); }

}  // namespace nuvlo::core::block
