/*
 * Holds a block for an attached file and pairs its members with wire keys in codingFields. What is
 * known of the file sits in userDefinedValue.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/FileBlockValue.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// An attached file.
struct FileBlock {
    std::string id;
    BlockType type = BlockType::file;
    std::int64_t indent = 0;
    // Required as a whole, yet each member inside is optional, so a block can exist with no URL,
    // name, size or status.
    FileBlockValue userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &FileBlock::id), required("type", &FileBlock::type),
                          required("indent", &FileBlock::indent),
                          required("userDefinedValue", &FileBlock::userDefinedValue)};
    }

    bool operator==(const FileBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::FileBlock);
