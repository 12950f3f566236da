#include "NuvloCore/Document/TextBlock.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool TextBlock::operator==(const TextBlock&) const = default;

void TextBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, elements); }

}  // namespace nuvlo::core::block
