/*
 * Models a table block as a record with a nested value record, each with its own field table.
 * Coding and hashing reach the cells by going from the block's table into the value's.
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
}

namespace nuvlo::core::block {

// A table of texts. Carried as sent: rows may differ in length and nothing reads the heading
// flag here.
struct TableBlock {
    struct TableBlockValue {
        bool withHeadings = false;
        // Outer list of inner lists of cell texts.
        std::vector<std::vector<std::string>> content;

        static constexpr auto codingFields() {
            using namespace nuvlo::core::coding;
            return std::tuple{required("withHeadings", &TableBlockValue::withHeadings),
                              required("content", &TableBlockValue::content)};
        }

        // Lists compare in order and by length, so {{"a"}, {}} differs from {{"a"}}.
        bool operator==(const TableBlockValue&) const = default;
        };

    std::string id;
    BlockType type = BlockType::table;
    std::int64_t indent = 0;
    TableBlockValue userDefinedValue;

    // The nested value is listed as one field, so its own keys stay inside the "userDefinedValue"
    // object.
    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &TableBlock::id), required("type", &TableBlock::type),
                          required("indent", &TableBlock::indent),
                          required("userDefinedValue", &TableBlock::userDefinedValue)};
    }

    bool operator==(const TableBlock&) const;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::TableBlock::TableBlockValue);
NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::TableBlock);
