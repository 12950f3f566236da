/*
 * Holds a block of code and pairs its members with wire keys in codingFields. The code itself
 * lives in the child elements, while userDefinedValue carries only the language.
 */
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/CodeBlockValue.h"

namespace nuvlo::core {
class Hasher;
// An incomplete type is enough for the vector member below, but not for using the block, which
// needs NuvloElement.h.
class NuvloElement;
}  // namespace nuvlo::core
namespace nuvlo::core::block {

// A block of code with its language.
struct CodeBlock {
    std::string id;
    BlockType type = BlockType::code;
    std::int64_t indent = 0;
    std::vector<NuvloElement> elements;
    // Not optional, unlike the checklist's value: a block made in code starts with the language
    // "plain", and the key is listed as required.
    CodeBlockValue userDefinedValue;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &CodeBlock::id), required("type", &CodeBlock::type),
                          required("indent", &CodeBlock::indent), required("elements", &CodeBlock::elements),
                          required("userDefinedValue", &CodeBlock::userDefinedValue)};
    }

    bool operator==(const CodeBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::CodeBlock);
