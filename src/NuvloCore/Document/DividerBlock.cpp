/*
 * Compares dividers by id, type and indent, so two rules with different ids are unequal.
 */
#include "NuvloCore/Document/DividerBlock.h"

namespace nuvlo::core::block {

bool DividerBlock::operator==(const DividerBlock&) const = default;

}  // namespace nuvlo::core::block
