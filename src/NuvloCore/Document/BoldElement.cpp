#include "NuvloCore/Document/BoldElement.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool BoldElement::operator==(const BoldElement&) const = default;

void BoldElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, elements); }

}  // namespace nuvlo::core::element
