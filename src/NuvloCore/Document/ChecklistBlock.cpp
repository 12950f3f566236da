#include "NuvloCore/Document/ChecklistBlock.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool ChecklistBlock::operator==(const ChecklistBlock&) const = default;

void ChecklistBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, elements, userDefinedValue); }

}  // namespace nuvlo::core::block
