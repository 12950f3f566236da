#include "NuvloCore/Document/FileBlock.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

bool FileBlock::operator==(const FileBlock&) const = default;

void FileBlock::hashInto(Hasher& hasher) const { hasher.combine(id, type, indent, userDefinedValue); }

}  // namespace nuvlo::core::block
