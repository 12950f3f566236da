/*
 * Defines code block equality here, where NuvloElement is complete and the elements can be
 * compared.
 */
#include "NuvloCore/Document/CodeBlock.h"

#include "NuvloCore/Document/NuvloElement.h"

namespace nuvlo::core::block {

bool CodeBlock::operator==(const CodeBlock&) const = default;

}  // namespace nuvlo::core::block
