/*
 * Compares inline code elements field by field, the id included.
 */
#include "NuvloCore/Document/InlineCodeElement.h"

namespace nuvlo::core::element {

bool InlineCodeElement::operator==(const InlineCodeElement&) const = default;

}  // namespace nuvlo::core::element
