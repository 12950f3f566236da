/*
 * Compares file blocks member by member, the attached file's details included.
 */
#include "NuvloCore/Document/FileBlock.h"

namespace nuvlo::core::block {

bool FileBlock::operator==(const FileBlock&) const = default;

}  // namespace nuvlo::core::block
