#pragma once

// Building blocks and elements for the rendering tests, and the posts of the document corpus.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "NuvloCore/Coding/JSONCoding.h"
#include "NuvloCore/Document/NuvloBlock.h"

namespace nuvlo::editor::testing {

using core::NuvloBlock;
using core::NuvloElement;
using BlockType = NuvloBlock::BlockType;
using ElementType = NuvloElement::ElementType;
using CheckboxStatus = NuvloBlock::CheckboxBlockValue::CheckboxStatus;

inline std::string nextID() {
    static int counter = 0;
    return "T-" + std::to_string(++counter);
}

inline NuvloElement text(std::string content) { return NuvloElement::TextElement{nextID(), std::move(content)}; }
inline NuvloElement styled(ElementType type, std::vector<NuvloElement> children) {
    return NuvloElement::NestableElement{.id = nextID(), .type = type, .elements = std::move(children)};
}

inline NuvloBlock paragraph(std::string content) {
    return NuvloBlock::TextBlock{.id = nextID(), .elements = {text(std::move(content))}};
}
inline NuvloBlock heading(BlockType type, std::string content) {
    return NuvloBlock::HeadlineBlock::withText(nextID(), type, 0, std::move(content));
}
inline NuvloBlock numbered(std::string content, std::int64_t indent = 0, std::optional<std::string> label = {}) {
    return NuvloBlock::ListBlock{.id = nextID(), .type = BlockType::numberedList, .indent = indent,
                                 .userDeinfedValue = std::move(label), .elements = {text(std::move(content))}};
}
inline NuvloBlock bullet(std::string content) {
    return NuvloBlock::ListBlock{.id = nextID(), .type = BlockType::list, .elements = {text(std::move(content))}};
}
inline NuvloBlock checkbox(std::string content, std::optional<CheckboxStatus> status) {
    NuvloBlock::ChecklistBlock block{.id = nextID(), .elements = {text(std::move(content))}};
    if (status) block.userDefinedValue = NuvloBlock::CheckboxBlockValue{.status = *status};
    return block;
}
inline NuvloBlock nestable(BlockType type, std::vector<NuvloBlock> children) {
    return NuvloBlock::NestableBlock{.id = nextID(), .type = type, .blocks = std::move(children)};
}
inline NuvloBlock todos(std::vector<NuvloBlock> children) {
    return NuvloBlock::TaskBlock{.id = nextID(), .blocks = std::move(children)};
}
inline NuvloBlock vote(std::vector<NuvloBlock> children) {
    return NuvloBlock::VoteBlock{.id = nextID(), .blocks = std::move(children)};
}
inline NuvloBlock code(std::string source, std::string language) {
    return NuvloBlock::CodeBlock{.id = nextID(), .elements = {text(std::move(source))},
                                 .userDefinedValue = {std::move(language)}};
}

inline const std::filesystem::path& corpusFolder() {
    static const std::filesystem::path folder = std::filesystem::path(NUVLO_SOURCE_DIR) / "tests/NuvloCore/data/posts";
    return folder;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Every post of the corpus, decoded, by file name.
inline std::vector<std::pair<std::string, std::vector<NuvloBlock>>> corpusPosts() {
    std::vector<std::pair<std::string, std::vector<NuvloBlock>>> posts;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFolder())) {
        if (entry.path().extension() != ".json") continue;
        posts.emplace_back(entry.path().filename().string(),
                           core::coding::decodeJSON<std::vector<NuvloBlock>>(readFile(entry.path())));
    }
    std::sort(posts.begin(), posts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return posts;
}

// The blocks and every block below them, depth first.
inline void collectBlocks(const std::vector<NuvloBlock>& blocks, std::vector<const NuvloBlock*>& out) {
    for (const auto& block : blocks) {
        out.push_back(&block);
        if (const auto* children = block.blocks()) collectBlocks(*children, out);
    }
}

}  // namespace nuvlo::editor::testing
