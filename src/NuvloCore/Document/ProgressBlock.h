/*
 * Models a progress bar block as a plain record whose field table pairs wire keys with members.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/ProgressBlockValue.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A progress bar.
struct ProgressBlock {
    std::string id;
    BlockType type = BlockType::progress;
    std::int64_t indent = 0;
    ProgressBlockValue userDefinedValue;

    // Hasher walks this same table in listed order, so a member left out here would still be
    // compared but not hashed.
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ProgressBlock::id), required("type", &ProgressBlock::type),
                          required("indent", &ProgressBlock::indent),
                          required("userDefinedValue", &ProgressBlock::userDefinedValue)};
    }

    // Progress is compared as a double, so a NaN makes a block unequal to itself.
    bool operator==(const ProgressBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ProgressBlock);
