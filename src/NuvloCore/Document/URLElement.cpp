#include "NuvloCore/Document/URLElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool URLElement::operator==(const URLElement&) const = default;

void URLElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value); }

}  // namespace nuvlo::core::element
