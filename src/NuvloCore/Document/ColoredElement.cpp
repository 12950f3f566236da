/*
 * Derives a coloured run's text from its children and compares runs; both need NuvloElement
 * complete, hence their place here.
 */
#include "NuvloCore/Document/ColoredElement.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::element {

std::string ColoredElement::text() const { return textOf(elements); }

bool ColoredElement::operator==(const ColoredElement&) const = default;

}  // namespace nuvlo::core::element
