/*
 * Compares image elements by id, text, type and image value.
 */
#include "NuvloCore/Document/ImageElement.h"

namespace nuvlo::core::element {

bool ImageElement::operator==(const ImageElement&) const = default;

}  // namespace nuvlo::core::element
