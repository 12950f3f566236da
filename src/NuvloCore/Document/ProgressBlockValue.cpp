#include "NuvloCore/Document/ProgressBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::block {

void ProgressBlockValue::hashInto(Hasher& hasher) const { hasher.combine(progress); }

}  // namespace nuvlo::block
