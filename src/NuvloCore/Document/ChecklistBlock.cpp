/*
 * Defines checklist equality here because comparing the elements vector needs NuvloElement
 * complete, which the header leaves undefined.
 */
#include "NuvloCore/Document/ChecklistBlock.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::block {

bool ChecklistBlock::operator==(const ChecklistBlock&) const = default;

}  // namespace nuvlo::core::block
