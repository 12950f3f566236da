#include "NuvloCore/Document/NuvloBlock.h"

#include <utility>

#include "NuvloCore/Hasher.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::core {

namespace {

template <class... Kinds>
constexpr bool allBlockKinds(std::variant<Kinds...>*) {
    return (BlockKind<Kinds> && ...);
}
static_assert(allBlockKinds(static_cast<NuvloBlock::Payload*>(nullptr)));
static_assert(ContentBlockKind<NuvloBlock::TextBlock> && ContentBlockKind<NuvloBlock::HeadlineBlock> &&
              ContentBlockKind<NuvloBlock::CodeBlock> && ContentBlockKind<NuvloBlock::ListBlock> &&
              ContentBlockKind<NuvloBlock::ChecklistBlock> && !ContentBlockKind<NuvloBlock::GalleryBlock>);
static_assert(NestableBlockKind<NuvloBlock::NestableBlock> && NestableBlockKind<NuvloBlock::TaskBlock> &&
              NestableBlockKind<NuvloBlock::VoteBlock>);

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
    return TextBlock{.id = makeUUIDString(), .indent = 0, .elements = makeTextElements({})};
}

std::vector<NuvloBlock> NuvloBlock::defaultBlocks() { return {emptyText()}; }

const std::string& NuvloBlock::id() const noexcept {
    return std::visit([](const auto& kind) -> const std::string& { return kind.id; }, payload_);
}

NuvloBlock::BlockType NuvloBlock::type() const noexcept {
    return std::visit([](const auto& kind) { return kind.type; }, payload_);
}

std::int64_t NuvloBlock::indent() const noexcept {
    return std::visit([](const auto& kind) { return kind.indent; }, payload_);
}

const std::vector<NuvloElement>* NuvloBlock::elements() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloElement>* {
            if constexpr (ContentBlockKind<std::decay_t<decltype(kind)>>) {
                return &kind.elements;
            } else {
                return nullptr;
            }
        },
        payload_);
}

std::vector<NuvloElement>* NuvloBlock::elements() noexcept {
    return const_cast<std::vector<NuvloElement>*>(std::as_const(*this).elements());
}

void NuvloBlock::setElements(std::optional<std::vector<NuvloElement>> elements) {
    std::visit(
        [&](auto& kind) {
            if constexpr (ContentBlockKind<std::decay_t<decltype(kind)>>) {
                kind.elements = elements ? std::move(*elements) : std::vector<NuvloElement>{};
            }
        },
        payload_);
}

const std::vector<NuvloBlock>* NuvloBlock::blocks() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloBlock>* {
            if constexpr (NestableBlockKind<std::decay_t<decltype(kind)>>) {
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

bool NuvloBlock::operator==(const NuvloBlock&) const = default;

void NuvloBlock::hashInto(Hasher& hasher) const {
    hasher.combine(payload_.index());
    std::visit([&](const auto& kind) { kind.hashInto(hasher); }, payload_);
}

}  // namespace nuvlo::core
std::size_t std::hash<nuvlo::core::NuvloBlock>::operator()(const nuvlo::core::NuvloBlock& block) const {
    return nuvlo::core::hashValues(block);
}
