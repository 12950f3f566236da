#pragma once

#include <string>
#include <string_view>

#include "NuvloCore/Document/AttributedText.h"
#include "OrvaneEssentials/DomainError.h"

namespace nuvlo::core {

// The Markdown reader could not produce a document.
class MarkdownError : public orvane::essentials::DomainError {
public:
    explicit MarkdownError(const std::string& description)
        : DomainError("NuvloCore.MarkdownError", 0, description) {}
};

// Reads Markdown (CommonMark with tables and strikethrough) into attributed text: each run
// carries the block structure around it as its presentation intent (innermost first, every
// block with an identity of its own, counted from 1 in document order), emphasis, strong
// emphasis, code, strikethrough and line breaks as inline intent bits, link targets, and image
// addresses on the image's alternative text (an image without one keeps U+FFFC as its text).
// Blocks are not separated by characters. Throws MarkdownError.
AttributedText attributedTextFromMarkdown(std::string_view markdown);

}  // namespace nuvlo::core