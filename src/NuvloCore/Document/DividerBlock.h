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

// A horizontal rule ("hr"). Whatever else arrives with it is dropped.
struct DividerBlock {
    std::string id;
    BlockType type = BlockType::divider;
    std::int64_t indent = 0;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &DividerBlock::id), required("type", &DividerBlock::type),
                          required("indent", &DividerBlock::indent)};
    }

    bool operator==(const DividerBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::DividerBlock);
