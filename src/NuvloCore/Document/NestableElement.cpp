#include "NuvloCore/Document/NestableElement.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

std::string NestableElement::text() const { return textOf(elements); }

bool NestableElement::operator==(const NestableElement&) const = default;

void NestableElement::hashInto(Hasher& hasher) const { hasher.combine(id, type, elements); }

}  // namespace nuvlo::core::element
