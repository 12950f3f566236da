/*
 * Ties each block type to the code that stands for it on the wire. Code elsewhere works with the
 * enumerators, while the EnumCases table at the end pairs them with their codes, and the two
 * functions search that table in one direction each. A new enumerator needs a row there too:
 * without one rawValue() gives empty text for it.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core::block {

// The code in every block's "type" key. Several codes share one block kind (six heading
// levels, two list styles, quote and nest); codes are matched exactly.
enum class BlockType {
    // The headings must stay adjacent and in this order. BlockConversions.cpp works out a level
    // from the distance to h1, so h4 is 3 - 0 + 1 = 4, and turns a level back into a type by the
    // same sum.
    h1,
    h2,
    h3,
    h4,
    h5,
    h6,
    code,
    list,
    checkbox,
    richText,
    divider,
    numberedList,
    gallery,
    image,
    embed,
    webBookmark,
    reference,
    file,
    quote,
    nest,
    todos,
    vote,
    progress,
    table,
};

// The view points to a string literal, so it stays valid for the whole run.
std::string_view rawValue(BlockType type) noexcept;
std::optional<BlockType> blockTypeFromRawValue(std::string_view code) noexcept;

}  // namespace nuvlo::core::block

template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::block::BlockType> {
    using B = nuvlo::core::block::BlockType;
    static constexpr std::string_view typeName = "BlockType";
    // Some codes differ from the enumerator names: richText is "rich_texts", divider is "hr" and
    // numberedList is "number_list".
    static constexpr std::array cases{
        std::pair{B::h1, std::string_view("h1")},
        std::pair{B::h2, std::string_view("h2")},
        std::pair{B::h3, std::string_view("h3")},
        std::pair{B::h4, std::string_view("h4")},
        std::pair{B::h5, std::string_view("h5")},
        std::pair{B::h6, std::string_view("h6")},
        std::pair{B::code, std::string_view("code")},
        std::pair{B::list, std::string_view("list")},
        std::pair{B::checkbox, std::string_view("checkbox")},
        std::pair{B::richText, std::string_view("rich_texts")},
        std::pair{B::divider, std::string_view("hr")},
        std::pair{B::numberedList, std::string_view("number_list")},
        std::pair{B::gallery, std::string_view("gallery")},
        std::pair{B::image, std::string_view("image")},
        std::pair{B::embed, std::string_view("embed")},
        std::pair{B::webBookmark, std::string_view("webBookmark")},
        std::pair{B::reference, std::string_view("reference")},
        std::pair{B::file, std::string_view("file")},
        std::pair{B::quote, std::string_view("quote")},
        std::pair{B::nest, std::string_view("nest")},
        std::pair{B::todos, std::string_view("todos")},
        std::pair{B::vote, std::string_view("vote")},
        std::pair{B::progress, std::string_view("progress")},
        std::pair{B::table, std::string_view("table")},
    };
};
