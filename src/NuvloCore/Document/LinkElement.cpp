#include "NuvloCore/Document/LinkElement.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool LinkElement::operator==(const LinkElement&) const = default;

void LinkElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value, elements); }

}  // namespace nuvlo::core::element
