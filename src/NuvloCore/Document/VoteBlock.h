#pragma once

#include <cstdint>
#include <map>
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

// A vote: its options as child blocks, and who chose what as lists of texts by key (carried
// as sent; the order of the keys does not count, the order of each list does).
struct VoteBlock {
    std::string id;
    BlockType type = BlockType::vote;
    std::int64_t indent = 0;
    std::vector<NuvloBlock> blocks;
    std::map<std::string, std::vector<std::string>> userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &VoteBlock::id), required("type", &VoteBlock::type),
                          required("indent", &VoteBlock::indent), required("blocks", &VoteBlock::blocks),
                          required("userDefinedValue", &VoteBlock::userDefinedValue)};
    }

    bool operator==(const VoteBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::VoteBlock);
