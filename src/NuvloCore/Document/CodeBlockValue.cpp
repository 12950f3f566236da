/*
 * Hashes a code block's language, the one member its equality compares, so equal values feed the
 * hasher alike.
 */
#include "NuvloCore/Document/CodeBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void CodeBlockValue::hashInto(Hasher& hasher) const { hasher.combine(language); }

}  // namespace nuvlo::core::block
