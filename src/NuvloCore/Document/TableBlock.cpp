/*
 * Defines equality of tables, down to each cell text.
 */
#include "NuvloCore/Document/TableBlock.h"

namespace nuvlo::core::block {

bool TableBlock::operator==(const TableBlock&) const = default;

}  // namespace nuvlo::core::block
