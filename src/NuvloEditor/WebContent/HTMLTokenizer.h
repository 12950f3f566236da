#pragma once

// A small HTML tokenizer after the states of the HTML standard's tokenization chapter, for
// reading facts out of a fetched page: start tags with their attributes, end tags, text,
// comments (including the abrupt forms "<!-->" and "<!--->"), doctypes and bogus comments, and
// the raw text of script, style, title, textarea and friends, which never holds tags. Character
// references are decoded in text and attribute values (numeric ones and the common named ones);
// tag and attribute names are lower-cased, and a repeated attribute keeps its first value, as a
// browser does; a tag keeps its first kMaxAttributes distinct attributes. It does not build a
// tree: the caller sees the tokens in document order.

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nuvlo::editor {

// The most attributes a start tag keeps; those after them are read over.
inline constexpr std::size_t kMaxAttributes = 1024;

struct HTMLToken {
    enum class Kind { startTag, endTag, text };
    Kind kind = Kind::text;
    std::string name;                                        // tags only, lower-case
    std::vector<std::pair<std::string, std::string>> attributes;  // start tags only
    std::string text;                                        // text only, references decoded

    // The value of an attribute, or nothing.
    const std::string* attribute(std::string_view attributeName) const;
};

// Calls `sink` for every token of `html` (UTF-8), in order; runs of text come as one token.
void tokenizeHTML(std::string_view html, const std::function<void(const HTMLToken&)>& sink);

}  // namespace nuvlo::editor
