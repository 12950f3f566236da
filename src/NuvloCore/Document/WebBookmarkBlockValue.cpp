/*
 * Hashes a bookmark value through its optional url alone.
 */
#include "NuvloCore/Document/WebBookmarkBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void WebBookmarkBlockValue::hashInto(Hasher& hasher) const { hasher.combine(url); }

}  // namespace nuvlo::core::block
