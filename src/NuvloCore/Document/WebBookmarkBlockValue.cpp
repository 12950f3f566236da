#include "NuvloCore/Document/WebBookmarkBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::block {

void WebBookmarkBlockValue::hashInto(Hasher& hasher) const { hasher.combine(url); }

}  // namespace nuvlo::block
