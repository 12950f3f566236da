#include "NuvloCore/Document/CodeBlock.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool CodeBlock::operator==(const CodeBlock&) const = default;

void CodeBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, elements, userDefinedValue); }

}  // namespace nuvlo::core::block
