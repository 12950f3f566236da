/*
 * Models a group of tasks as a record that owns its child blocks by value, which makes the block
 * tree recursive.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"

namespace nuvlo::core {
class Hasher;
class NuvloBlock;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A group of tasks ("todos") held as child blocks.
struct TaskBlock {
    std::string id;
    BlockType type = BlockType::todos;
    std::int64_t indent = 0;
    std::vector<NuvloBlock> blocks;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &TaskBlock::id), required("type", &TaskBlock::type),
                          required("indent", &TaskBlock::indent), required("blocks", &TaskBlock::blocks)};
    }

    bool operator==(const TaskBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::TaskBlock);
