/*
 * Compares embed elements by id, text, type and image value.
 */
#include "NuvloCore/Document/EmbedElement.h"

namespace nuvlo::core::element {

bool EmbedElement::operator==(const EmbedElement&) const = default;

}  // namespace nuvlo::core::element
