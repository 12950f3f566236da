#pragma once

// Whole block lists to and from plain text, attributed text and Markdown, and the walk over
// the block tree.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "NuvloCore/Document/AttributedText.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::core {

// The plain texts of the blocks, one line each; unsupported blocks give no line.
std::string plainText(const std::vector<NuvloBlock>& blocks);

// One paragraph per line (split at line feeds only), empty lines included.
std::vector<NuvloBlock> blocksFromPlainText(std::string_view text);

// The text of each block's elements with its block structure as presentation intent (headings
// and paragraphs; other blocks carry none), one run per element: italic runs as emphasis, bold
// runs in the bold font, the rest in the regular font of `fontSize`. Blocks are separated by a
// line feed without attributes. Blocks without inline elements add no characters; unsupported
// blocks and elements are left out.
AttributedText attributedTextFromBlocks(const std::vector<NuvloBlock>& blocks, double fontSize);

// One block per run that has a presentation intent (runs without one are dropped), chosen by
// the run's image URL or the kind of its innermost component; a run whose component identity
// is -1 continues the block before it. Elements come back as plain text elements.
std::vector<NuvloBlock> blocksFromAttributedText(const AttributedText& text);

// Markdown read into attributed text, then into blocks as above. Throws MarkdownError.
std::vector<NuvloBlock> blocksFromMarkdown(std::string_view markdown);

// Visits the blocks depth first in list order, children of nestable, task and vote blocks right
// after their parent; the walk ends at once when the visitor answers false.
void walkBlocks(const std::vector<NuvloBlock>& blocks, const std::function<bool(const NuvloBlock&)>& visitor);

}  // namespace nuvlo::core