/*
 * Gives uniform access to a block whose kind is one alternative of a variant. The accessors visit
 * the payload and use the kind concepts to choose, at compile time, between a member and a null
 * result, so a new kind takes part as soon as it has the right fields. The static assertions tie
 * the case numbers, the type codes and the concepts to the payload, and stop the build when one is
 * changed without the others. Plain text is gathered by walking child blocks recursively.
 */
#include "NuvloCore/Document/NuvloBlock.h"

#include <utility>

#include "NuvloCore/Hasher.h"
#include "NuvloCore/Helpers/VariantIndex.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::core {

namespace {

using Case = NuvloBlock::Case;

// Every alternative but the unsupported one offers id, type and indent.
template <class... Kinds>
constexpr bool allBlockKinds(std::variant<Kinds...>*) {
    return ((BlockKind<Kinds> || std::is_same_v<Kinds, NuvloBlock::UnsupportedBlock>) && ...);
}
// The null pointer is never read; it only lets the template deduce the list of alternatives.
static_assert(allBlockKinds(static_cast<NuvloBlock::Payload*>(nullptr)));

// The case numbers are the payload's alternative numbers: kind() and the coders rely on it.
template <class Kind>
constexpr Case caseHolding() {
    return static_cast<Case>(variantIndexOf<Kind, NuvloBlock::Payload>());
}
// The last case is 17 and there are 18 alternatives, so neither side can grow alone.
static_assert(std::variant_size_v<NuvloBlock::Payload> == static_cast<std::size_t>(Case::unsupported) + 1);
// Equal counts would not reveal two swapped entries, so each position is checked too.
static_assert(caseHolding<NuvloBlock::TextBlock>() == Case::text &&
              caseHolding<NuvloBlock::HeadlineBlock>() == Case::headline &&
              caseHolding<NuvloBlock::CodeBlock>() == Case::code && caseHolding<NuvloBlock::ListBlock>() == Case::list &&
              caseHolding<NuvloBlock::ChecklistBlock>() == Case::checkbox &&
              caseHolding<NuvloBlock::DividerBlock>() == Case::divider &&
              caseHolding<NuvloBlock::GalleryBlock>() == Case::gallery &&
              caseHolding<NuvloBlock::ImageBlock>() == Case::image &&
              caseHolding<NuvloBlock::EmbedBlock>() == Case::embed &&
              caseHolding<NuvloBlock::WebBookmarkBlock>() == Case::webBookmark &&
              caseHolding<NuvloBlock::ReferenceBlock>() == Case::reference &&
              caseHolding<NuvloBlock::FileBlock>() == Case::file &&
              caseHolding<NuvloBlock::NestableBlock>() == Case::nestable &&
              caseHolding<NuvloBlock::TaskBlock>() == Case::task && caseHolding<NuvloBlock::VoteBlock>() == Case::vote &&
              caseHolding<NuvloBlock::ProgressBlock>() == Case::progress &&
              caseHolding<NuvloBlock::TableBlock>() == Case::table &&
              caseHolding<NuvloBlock::UnsupportedBlock>() == Case::unsupported);
// The type-code table names every code once, in the enumeration's order.
static_assert(coding::enumCasesInOrder<block::BlockType>() &&
              coding::EnumCases<block::BlockType>::cases.size() == static_cast<std::size_t>(block::BlockType::table) + 1);
// A field of another type would silently drop a kind from its concept and make elements() return
// nullptr; these checks turn that into a build error.
static_assert(ContentBlockKind<NuvloBlock::TextBlock> && ContentBlockKind<NuvloBlock::HeadlineBlock> &&
              ContentBlockKind<NuvloBlock::CodeBlock> && ContentBlockKind<NuvloBlock::ListBlock> &&
              ContentBlockKind<NuvloBlock::ChecklistBlock> && !ContentBlockKind<NuvloBlock::GalleryBlock>);
static_assert(NestableBlockKind<NuvloBlock::NestableBlock> && NestableBlockKind<NuvloBlock::TaskBlock> &&
              NestableBlockKind<NuvloBlock::VoteBlock>);

// Appends to one shared string, depth first and without separators: a quotation holding "ab" and a
// nesting of "c" gives "abc". Kinds matching neither concept add nothing.
void appendPlainText(std::string& out, const NuvloBlock& block) {
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (ContentBlockKind<Kind>) {
                out += textOf(kind.elements);
            } else if constexpr (NestableBlockKind<Kind>) {
                for (const auto& child : kind.blocks) appendPlainText(out, child);
            }
        },
        block.payload());
}

}  // namespace

NuvloBlock NuvloBlock::emptyText() {
    // Empty text still makes one element, so the paragraph's element list is not empty.
    return TextBlock{.id = makeUUIDString(), .indent = 0, .elements = makeTextElements({})};
}

std::vector<NuvloBlock> NuvloBlock::defaultBlocks() { return {emptyText()}; }

const std::string& NuvloBlock::id() const noexcept {
    // The reference return type is spelled out because a deduced one would copy the string and
    // leave the caller a dangling reference.
    return std::visit([](const auto& kind) -> const std::string& { return kind.id; }, payload_);
}

std::optional<NuvloBlock::BlockType> NuvloBlock::type() const noexcept {
    // Both branches need the same return type, since std::visit demands one result type for every
    // alternative.
    return std::visit(
        [](const auto& kind) -> std::optional<BlockType> {
            if constexpr (BlockKind<std::decay_t<decltype(kind)>>) {
                return kind.type;
            } else {
                return std::nullopt;
            }
        },
        payload_);
}

std::int64_t NuvloBlock::indent() const noexcept {
    // Unsupported blocks are visited as well, so their type needs an indent of the same integer
    // type.
    return std::visit([](const auto& kind) { return kind.indent; }, payload_);
}

const std::vector<NuvloElement>* NuvloBlock::elements() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloElement>* {
            if constexpr (ContentBlockKind<std::decay_t<decltype(kind)>>) {
                // Points into this block's payload, so it is no longer valid once the payload
                // takes another kind.
                return &kind.elements;
            } else {
                return nullptr;
            }
        },
        payload_);
}

std::vector<NuvloElement>* NuvloBlock::elements() noexcept {
    // Reuses the const lookup; casting const away is allowed because this overload runs only on a
    // non-const block.
    return const_cast<std::vector<NuvloElement>*>(std::as_const(*this).elements());
}

void NuvloBlock::setElements(std::optional<std::vector<NuvloElement>> elements) {
    std::visit(
        [&](auto& kind) {
            if constexpr (ContentBlockKind<std::decay_t<decltype(kind)>>) {
                // The vector object stays in place, so a pointer from elements() remains usable,
                // while references to its former elements do not.
                kind.elements = elements ? std::move(*elements) : std::vector<NuvloElement>{};
            }
        },
        payload_);
}

const std::vector<NuvloBlock>* NuvloBlock::blocks() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloBlock>* {
            if constexpr (NestableBlockKind<std::decay_t<decltype(kind)>>) {
                // A nesting without children gives a pointer to an empty vector, which differs
                // from the nullptr of a kind that cannot have any.
                return &kind.blocks;
            } else {
                return nullptr;
            }
        },
        payload_);
}

std::string NuvloBlock::plainText() const {
    std::string text;
    appendPlainText(text, *this);
    return text;
}

// Variants holding different alternatives are unequal; otherwise the held kinds are compared.
bool NuvloBlock::operator==(const NuvloBlock&) const = default;

// Hashes the same payload that equality compares, as equal blocks must hash alike.
void NuvloBlock::hashInto(Hasher& hasher) const { hasher.combine(payload_); }

}  // namespace nuvlo::core
std::size_t std::hash<nuvlo::core::NuvloBlock>::operator()(const nuvlo::core::NuvloBlock& block) const {
    return nuvlo::core::hashValues(block);
}
