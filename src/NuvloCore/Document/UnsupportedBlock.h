#pragma once

#include <cstdint>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A block whose "type" code this program does not know: a newer service may add kinds. It keeps
// the block's JSON object as compact text, so the content around it still decodes and the block
// is written back as it came; conversions to text skip it and views draw nothing for it.
struct UnsupportedBlock {
    // Read from the object for the tree walks: "id" when it is a string and "indent" when it is
    // an integer, else empty and 0.
    std::string id;
    std::int64_t indent = 0;
    // The "type" code as sent.
    std::string typeCode;
    std::string json;

    bool operator==(const UnsupportedBlock&) const;
    // Every member derives from the JSON text, so the text alone is hashed.
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::UnsupportedBlock);
