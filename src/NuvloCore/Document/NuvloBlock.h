#pragma once

// One block of a post's or comment's content, of any kind; a content is a list of blocks, and
// the container kinds make it a tree. Its wire form is its kind's flat object; the "type" code
// selects the kind on decoding, and a code this program does not know keeps the object as an
// unsupported block.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/BlockType.h"
#include "NuvloCore/Document/CheckboxBlockValue.h"
#include "NuvloCore/Document/ChecklistBlock.h"
#include "NuvloCore/Document/CodeBlock.h"
#include "NuvloCore/Document/CodeBlockValue.h"
#include "NuvloCore/Document/DividerBlock.h"
#include "NuvloCore/Document/EmbedBlock.h"
#include "NuvloCore/Document/EmbedBlockValue.h"
#include "NuvloCore/Document/FileBlock.h"
#include "NuvloCore/Document/FileBlockValue.h"
#include "NuvloCore/Document/GalleryBlock.h"
#include "NuvloCore/Document/HeadlineBlock.h"
#include "NuvloCore/Document/ImageBlock.h"
#include "NuvloCore/Document/ListBlock.h"
#include "NuvloCore/Document/NestableBlock.h"
#include "NuvloCore/Document/NuvloElement.h"
#include "NuvloCore/Document/ProgressBlock.h"
#include "NuvloCore/Document/ProgressBlockValue.h"
#include "NuvloCore/Document/ReferenceBlock.h"
#include "NuvloCore/Document/TableBlock.h"
#include "NuvloCore/Document/TaskBlock.h"
#include "NuvloCore/Document/TextBlock.h"
#include "NuvloCore/Document/UnsupportedBlock.h"
#include "NuvloCore/Document/VoteBlock.h"
#include "NuvloCore/Document/WebBookmarkBlock.h"
#include "NuvloCore/Document/WebBookmarkBlockValue.h"

namespace nuvlo::core {

class Hasher;
class NuvloBlock;

// What every block kind offers: its id, its type code and its indent.
template <class Kind>
concept BlockKind = requires(Kind& kind) {
    { kind.id } -> std::same_as<std::string&>;
    { kind.type } -> std::same_as<block::BlockType&>;
    { kind.indent } -> std::same_as<std::int64_t&>;
};

// The kinds that hold inline elements: paragraphs, headings, code blocks, list and checkbox items.
template <class Kind>
concept ContentBlockKind = BlockKind<Kind> && requires(Kind& kind) {
    { kind.elements } -> std::same_as<std::vector<NuvloElement>&>;
};

// The kinds that hold child blocks: nestable, task and vote blocks.
template <class Kind>
concept NestableBlockKind = BlockKind<Kind> && requires(Kind& kind) {
    { kind.blocks } -> std::same_as<std::vector<NuvloBlock>&>;
};

class NuvloBlock {
public:
    using BlockType = block::BlockType;
    using TextBlock = block::TextBlock;
    using HeadlineBlock = block::HeadlineBlock;
    using CodeBlock = block::CodeBlock;
    using CodeBlockValue = block::CodeBlockValue;
    using ListBlock = block::ListBlock;
    using ChecklistBlock = block::ChecklistBlock;
    using CheckboxBlockValue = block::CheckboxBlockValue;
    using DividerBlock = block::DividerBlock;
    using GalleryBlock = block::GalleryBlock;
    using ImageBlock = block::ImageBlock;
    using EmbedBlock = block::EmbedBlock;
    using EmbedBlockValue = block::EmbedBlockValue;
    using WebBookmarkBlock = block::WebBookmarkBlock;
    using WebBookmarkBlockValue = block::WebBookmarkBlockValue;
    using ReferenceBlock = block::ReferenceBlock;
    using FileBlock = block::FileBlock;
    using FileBlockValue = block::FileBlockValue;
    using NestableBlock = block::NestableBlock;
    using TaskBlock = block::TaskBlock;
    using VoteBlock = block::VoteBlock;
    using ProgressBlock = block::ProgressBlock;
    using ProgressBlockValue = block::ProgressBlockValue;
    using TableBlock = block::TableBlock;
    using UnsupportedBlock = block::UnsupportedBlock;

    // The cases, numbered as the payload alternatives below (the number takes part in hashing).
    enum class Case {
        text,
        headline,
        code,
        list,
        checkbox,
        divider,
        gallery,
        image,
        embed,
        webBookmark,
        reference,
        file,
        nestable,
        task,
        vote,
        progress,
        table,
        unsupported,
    };
    using Payload = std::variant<TextBlock, HeadlineBlock, CodeBlock, ListBlock, ChecklistBlock, DividerBlock,
                                 GalleryBlock, ImageBlock, EmbedBlock, WebBookmarkBlock, ReferenceBlock, FileBlock,
                                 NestableBlock, TaskBlock, VoteBlock, ProgressBlock, TableBlock, UnsupportedBlock>;

    template <class Kind>
        requires std::is_constructible_v<Payload, Kind&&> && (!std::is_same_v<std::decay_t<Kind>, NuvloBlock>)
    NuvloBlock(Kind&& payload) : payload_(std::forward<Kind>(payload)) {}

    // A paragraph holding one empty text element, with fresh ids: where new content starts.
    static NuvloBlock emptyText();
    // The content of a new document: one empty paragraph.
    static std::vector<NuvloBlock> defaultBlocks();

    Case kind() const noexcept { return static_cast<Case>(payload_.index()); }
    const Payload& payload() const noexcept { return payload_; }
    Payload& payload() noexcept { return payload_; }
    // The payload when it is of that kind, else nullptr.
    template <class Kind>
    const Kind* as() const noexcept {
        return std::get_if<Kind>(&payload_);
    }
    template <class Kind>
    Kind* as() noexcept {
        return std::get_if<Kind>(&payload_);
    }

    const std::string& id() const noexcept;
    // The code it was decoded or built with, whatever the case; nothing for an unsupported block.
    std::optional<BlockType> type() const noexcept;
    std::int64_t indent() const noexcept;

    // The inline elements of paragraphs, headings, code blocks, list and checkbox items;
    // nullptr for every other case (a gallery's images are not of this type).
    const std::vector<NuvloElement>* elements() const noexcept;
    std::vector<NuvloElement>* elements() noexcept;
    // Replaces the inline elements of the five text-bearing cases (nothing gives an empty list);
    // any other block stays as it is.
    void setElements(std::optional<std::vector<NuvloElement>> elements);
    // The child blocks of nestable, task and vote blocks; nullptr for every other case.
    const std::vector<NuvloBlock>* blocks() const noexcept;

    // The text of its elements, or of its child blocks, joined end to end; empty for media,
    // dividers, references, progress bars, tables and unsupported blocks.
    std::string plainText() const;

    bool operator==(const NuvloBlock&) const;
    void hashInto(Hasher& hasher) const;

private:
    Payload payload_;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_TEXT_CODER(nuvlo::core::NuvloBlock);

template <>
struct std::hash<nuvlo::core::NuvloBlock> {
    std::size_t operator()(const nuvlo::core::NuvloBlock& block) const;
};
