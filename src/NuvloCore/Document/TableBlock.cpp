#include "NuvloCore/Document/TableBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

void TableBlock::TableBlockValue::hashInto(Hasher& hasher) const { hasher.combine(withHeadings, content); }

bool TableBlock::operator==(const TableBlock&) const = default;

void TableBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
