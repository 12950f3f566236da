/*
 * Defines equality of mentions, including whether a value is present.
 */
#include "NuvloCore/Document/UserElement.h"

namespace nuvlo::core::element {

bool UserElement::operator==(const UserElement&) const = default;

}  // namespace nuvlo::core::element
