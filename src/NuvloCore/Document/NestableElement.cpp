/*
 * Joins the children's text and compares style runs; both need NuvloElement complete.
 */
#include "NuvloCore/Document/NestableElement.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::element {

std::string NestableElement::text() const { return textOf(elements); }

bool NestableElement::operator==(const NestableElement&) const = default;

}  // namespace nuvlo::core::element
