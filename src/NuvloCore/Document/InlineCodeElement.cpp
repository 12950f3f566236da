#include "NuvloCore/Document/InlineCodeElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool InlineCodeElement::operator==(const InlineCodeElement&) const = default;

void InlineCodeElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value); }

}  // namespace nuvlo::core::element
