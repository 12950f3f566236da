/*
 * Joins the children's text and compares elements here, where NuvloElement, only forward declared
 * in the header, is complete.
 */
#include "NuvloCore/Document/BackgroundColoredElement.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::element {

std::string BackgroundColoredElement::text() const { return textOf(elements); }

bool BackgroundColoredElement::operator==(const BackgroundColoredElement&) const = default;

}  // namespace nuvlo::core::element
