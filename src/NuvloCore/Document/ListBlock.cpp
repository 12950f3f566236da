/*
 * Compares list items field by field, with NuvloElement complete for the children.
 */
#include "NuvloCore/Document/ListBlock.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::block {

bool ListBlock::operator==(const ListBlock&) const = default;

}  // namespace nuvlo::core::block
