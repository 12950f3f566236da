#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A reference; it keeps nothing but the common fields, whatever else arrives with it.
struct ReferenceBlock {
    std::string id;
    BlockType type = BlockType::reference;
    std::int64_t indent = 0;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ReferenceBlock::id), required("type", &ReferenceBlock::type),
                          required("indent", &ReferenceBlock::indent)};
    }

    bool operator==(const ReferenceBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ReferenceBlock);
