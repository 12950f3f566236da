#include "NuvloCore/Document/EmbedElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool EmbedElement::operator==(const EmbedElement&) const = default;

void EmbedElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value); }

}  // namespace nuvlo::core::element
