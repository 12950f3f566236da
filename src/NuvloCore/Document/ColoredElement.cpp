#include "NuvloCore/Document/ColoredElement.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

std::string ColoredElement::text() const { return textOf(elements); }

bool ColoredElement::operator==(const ColoredElement&) const = default;

void ColoredElement::hashInto(Hasher& hasher) const { hasher.combine(id, type, value, elements); }

}  // namespace nuvlo::core::element
