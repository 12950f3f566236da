/*
 * Defines equality of link preview blocks, member by member.
 */
#include "NuvloCore/Document/WebBookmarkBlock.h"

namespace nuvlo::core::block {

bool WebBookmarkBlock::operator==(const WebBookmarkBlock&) const = default;

}  // namespace nuvlo::core::block
