#include "NuvloCore/Document/ListBlock.h"

#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool ListBlock::operator==(const ListBlock&) const = default;

void ListBlock::hashInto(Hasher& hasher) const {
    hasher.combine(id, type, isFirst, indent, userDeinfedValue, elements);
}

}  // namespace nuvlo::core::block
