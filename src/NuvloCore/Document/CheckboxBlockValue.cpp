#include "NuvloCore/Document/CheckboxBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void CheckboxBlockValue::hashInto(Hasher& hasher) const { hasher.combine(status, operatorID); }

}  // namespace nuvlo::core::block
