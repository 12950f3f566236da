/*
 * Compares nested blocks recursively, which needs NuvloBlock complete.
 */
#include "NuvloCore/Document/NestableBlock.h"

#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::core::block {

bool NestableBlock::operator==(const NestableBlock&) const = default;

}  // namespace nuvlo::core::block
