#include "NuvloCore/Document/CodeBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::block {

void CodeBlockValue::hashInto(Hasher& hasher) const { hasher.combine(language); }

}  // namespace nuvlo::block
