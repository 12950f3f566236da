#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// The embedded page. Its height may arrive as an integer or as decimal text; it is written as
// an integer.
struct EmbedBlockValue {
    // The height of an embed that arrives as a bare address.
    static constexpr std::int64_t kDefaultHeight = 400;

    std::string src;
    std::optional<std::int64_t> height;

    bool operator==(const EmbedBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::EmbedBlockValue);
