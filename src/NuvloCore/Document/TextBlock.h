#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"

namespace nuvlo {
class Hasher;
class NuvloElement;
}  // namespace nuvlo

namespace nuvlo::block {

// A rich-text paragraph ("rich_texts").
struct TextBlock {
    std::string id;
    BlockType type = BlockType::richText;
    std::int64_t indent = 0;
    std::vector<NuvloElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::coding;
        return std::tuple{required("id", &TextBlock::id), required("type", &TextBlock::type),
                          required("indent", &TextBlock::indent), required("elements", &TextBlock::elements)};
    }

    bool operator==(const TextBlock&) const;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::block

NUVLO_DECLARE_CODER(nuvlo::block::TextBlock);
