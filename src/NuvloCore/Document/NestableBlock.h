/*
 * Describes a block that owns a list of child blocks, which lets a content form a tree, and lists
 * its coded fields.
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
// Only declared, because NuvloBlock.h includes this header; the vector member may name it, but
// using the vector needs the full type.
class NuvloBlock;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// Child blocks set apart: a quotation ("quote") or a plain nesting ("nest").
struct NestableBlock {
    std::string id;
    BlockType type = BlockType::quote;
    std::int64_t indent = 0;
    std::vector<NuvloBlock> blocks;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &NestableBlock::id), required("type", &NestableBlock::type),
                          required("indent", &NestableBlock::indent), required("blocks", &NestableBlock::blocks)};
    }

    bool operator==(const NestableBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::NestableBlock);
