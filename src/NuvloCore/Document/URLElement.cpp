/*
 * Defines equality of URL elements, with addresses compared as text.
 */
#include "NuvloCore/Document/URLElement.h"

namespace nuvlo::core::element {

bool URLElement::operator==(const URLElement&) const = default;

}  // namespace nuvlo::core::element
