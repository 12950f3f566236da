#include "NuvloCore/Document/ProgressBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void ProgressBlockValue::hashInto(Hasher& hasher) const { hasher.combine(progress); }

}  // namespace nuvlo::core::block
