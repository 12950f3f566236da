#include "NuvloCore/Document/UserElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

bool UserElement::operator==(const UserElement&) const = default;

void UserElement::hashInto(Hasher& hasher) const { hasher.combine(id, text, type, value); }

}  // namespace nuvlo::core::element
