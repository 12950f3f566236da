/*
 * Names the kinds of inline element and ties each to its wire code through an EnumCases table.
 * Decoding goes from code to ElementType and then, in ElementCoding.cpp, to the record that holds
 * the element. Several types share one record there, so the type has to be kept in the element to
 * tell them apart.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core::element {

// The code in every element's "type" key. The codes mix styles ("inline_code", "linkToPost")
// and are matched exactly.
enum class ElementType {
    text,
    // Decoded as a nestable run, together with bold, italic and the other style codes.
    inlineCode,
    user,
    bold,
    italic,
    underline,
    highlight,
    subscript,
    superscript,
    lineThrough,
    url,
    image,
    embed,
    escape,
    math,
    linkToPost,
    link,
    colored,
    backgroundColored,
    // Decoded as a text element, as are escape, math and linkToPost.
    smartText,
};

// The view points at a string literal in the table, so it stays valid for the whole program.
std::string_view rawValue(ElementType type) noexcept;
// An unknown code gives nothing rather than an error; the element decoder then keeps that element
// as unsupported, with its JSON.
std::optional<ElementType> elementTypeFromRawValue(std::string_view code) noexcept;

}  // namespace nuvlo::core::element

// This specialization must be seen before any code uses EnumCases for ElementType, so it stays
// beside the enum.
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::element::ElementType> {
    using E = nuvlo::core::element::ElementType;
    static constexpr std::string_view typeName = "ElementType";
    // A new enumerator needs a pair here and a case in caseOf. The array size is deduced, so a
    // forgotten pair still compiles, and rawValue then returns an empty view.
    static constexpr std::array cases{
        std::pair{E::text, std::string_view("text")},
        std::pair{E::inlineCode, std::string_view("inline_code")},
        std::pair{E::user, std::string_view("user")},
        std::pair{E::bold, std::string_view("bold")},
        std::pair{E::italic, std::string_view("italic")},
        std::pair{E::underline, std::string_view("underline")},
        std::pair{E::highlight, std::string_view("highlight")},
        std::pair{E::subscript, std::string_view("subscript")},
        std::pair{E::superscript, std::string_view("superscript")},
        std::pair{E::lineThrough, std::string_view("line_through")},
        std::pair{E::url, std::string_view("url")},
        std::pair{E::image, std::string_view("image")},
        std::pair{E::embed, std::string_view("embed")},
        std::pair{E::escape, std::string_view("escape")},
        std::pair{E::math, std::string_view("math")},
        std::pair{E::linkToPost, std::string_view("linkToPost")},
        std::pair{E::link, std::string_view("link")},
        std::pair{E::colored, std::string_view("colored")},
        std::pair{E::backgroundColored, std::string_view("backgroundColored")},
        std::pair{E::smartText, std::string_view("smart_text")},
    };
};
