#include "NuvloCore/Document/CheckboxBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::block {

void CheckboxBlockValue::hashInto(Hasher& hasher) const { hasher.combine(status, operatorID); }

}  // namespace nuvlo::block
