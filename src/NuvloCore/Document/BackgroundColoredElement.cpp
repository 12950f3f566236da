#include "NuvloCore/Document/BackgroundColoredElement.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

std::string BackgroundColoredElement::text() const { return textOf(elements); }

bool BackgroundColoredElement::operator==(const BackgroundColoredElement&) const = default;

void BackgroundColoredElement::hashInto(Hasher& hasher) const { hasher.combine(id, type, value, elements); }

}  // namespace nuvlo::core::element
