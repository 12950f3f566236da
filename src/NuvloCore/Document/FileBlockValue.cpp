/*
 * Builds the value for an uploaded file and hashes file values.
 */
#include "NuvloCore/Document/FileBlockValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::block {

// Fills all four members, so none is empty in the result; the strings and URL are taken by value
// and moved in.
FileBlockValue FileBlockValue::uploadedFile(URL url, std::string name, std::string size) {
    return FileBlockValue{
        .url = std::move(url), .name = std::move(name), .size = std::move(size), .status = Status::uploaded};
}

void FileBlockValue::hashInto(Hasher& hasher) const { hasher.combine(url, name, size, status); }

}  // namespace nuvlo::core::block
