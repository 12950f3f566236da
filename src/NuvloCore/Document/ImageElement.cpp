#include "NuvloCore/Document/ImageElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool ImageElement::operator==(const ImageElement&) const = default;

void ImageElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value); }

}  // namespace nuvlo::core::element
