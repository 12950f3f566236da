#pragma once

// The content blocks that posts and comments hold. Until the post document model is wired in,
// each block is kept as its JSON object, text for text, so that records decode and encode their
// blocks back unchanged; PostBlock then becomes the document model's block.

#include <cstddef>
#include <functional>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {

struct RawBlock {
    std::string json;  // compact JSON text of one block object

    bool operator==(const RawBlock&) const = default;
    std::size_t hashValue() const { return std::hash<std::string>{}(json); }
};

using PostBlock = RawBlock;

}  // namespace nuvlo

NUVLO_DECLARE_CODER(nuvlo::RawBlock);
