/*
 * Compares unsupported elements by every member but hashes only the JSON text they share.
 */
#include "NuvloCore/Document/UnsupportedElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool UnsupportedElement::operator==(const UnsupportedElement&) const = default;

void UnsupportedElement::hashInto(Hasher& hasher) const { hasher.combine(json); }

}  // namespace nuvlo::core::element
