#include "NuvloCore/Document/WebBookmarkBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool WebBookmarkBlock::operator==(const WebBookmarkBlock&) const = default;

void WebBookmarkBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
