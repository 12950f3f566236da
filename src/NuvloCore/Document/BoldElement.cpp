/*
 * Defaults the comparison here, where NuvloElement is a complete type.
 */
#include "NuvloCore/Document/BoldElement.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::element {

bool BoldElement::operator==(const BoldElement&) const = default;

}  // namespace nuvlo::core::element
