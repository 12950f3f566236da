/*
 * Compares links field by field, which needs the children's type complete.
 */
#include "NuvloCore/Document/LinkElement.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::element {

bool LinkElement::operator==(const LinkElement&) const = default;

}  // namespace nuvlo::core::element
