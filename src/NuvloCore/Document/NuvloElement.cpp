/*
 * Gives uniform access to an inline element whose kind is one alternative of a variant. Each
 * accessor visits the payload and tests at compile time whether the held kind has the member in
 * question, returning nothing, an empty string or nullptr if not. Text is either stored in a kind
 * or computed from its children, and the helpers at the end join it for whole lists, serving style
 * runs and blocks alike.
 */
#include "NuvloCore/Document/NuvloElement.h"

#include "NuvloCore/Hasher.h"
#include "NuvloCore/Helpers/VariantIndex.h"

namespace nuvlo::core {

namespace {

using Case = NuvloElement::Case;

// The case numbers are the payload's alternative numbers: kind() and the coders rely on it.
template <class Kind>
constexpr Case caseHolding() {
    return static_cast<Case>(variantIndexOf<Kind, NuvloElement::Payload>());
}
// Together with the position checks below, this stops the build when an alternative is added,
// removed or moved without its case.
static_assert(std::variant_size_v<NuvloElement::Payload> == static_cast<std::size_t>(Case::unsupported) + 1);
static_assert(caseHolding<NuvloElement::TextElement>() == Case::text &&
              caseHolding<NuvloElement::ImageElement>() == Case::image &&
              caseHolding<NuvloElement::UserElement>() == Case::user &&
              caseHolding<NuvloElement::NestableElement>() == Case::nestable &&
              caseHolding<NuvloElement::URLElement>() == Case::url &&
              caseHolding<NuvloElement::EmbedElement>() == Case::embed &&
              caseHolding<NuvloElement::ColoredElement>() == Case::colored &&
              caseHolding<NuvloElement::BackgroundColoredElement>() == Case::backgroundColored &&
              caseHolding<NuvloElement::LinkElement>() == Case::link &&
              caseHolding<NuvloElement::UnsupportedElement>() == Case::unsupported);
// The type-code table names every code once, in the enumeration's order.
static_assert(coding::enumCasesInOrder<element::ElementType>() &&
              coding::EnumCases<element::ElementType>::cases.size() ==
                  static_cast<std::size_t>(element::ElementType::smartText) + 1);

}  // namespace

const std::string& NuvloElement::id() const noexcept {
    // The explicit reference type avoids returning a reference to a temporary copy.
    return std::visit([](const auto& kind) -> const std::string& { return kind.id; }, payload_);
}

std::optional<NuvloElement::ElementType> NuvloElement::type() const noexcept {
    return std::visit(
        [](const auto& kind) -> std::optional<ElementType> {
            // Tests for the member itself, so a kind without a type code yields nullopt with no
            // list to maintain here.
            if constexpr (requires { kind.type; }) {
                return kind.type;
            } else {
                return std::nullopt;
            }
        },
        payload_);
}

std::string NuvloElement::text() const {
    return std::visit(
        [](const auto& kind) -> std::string {
            // A style run computes its text through a function, while a link stores it in a field;
            // a kind with neither reads as empty.
            if constexpr (requires { kind.text(); }) {
                return kind.text();
            } else if constexpr (requires { kind.text; }) {
                return kind.text;
            } else {
                return {};
            }
        },
        payload_);
}

const std::vector<NuvloElement>* NuvloElement::elements() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloElement>* {
            if constexpr (requires { kind.elements; }) {
                // A link's children are reachable here although its text ignores them.
                return &kind.elements;
            } else {
                return nullptr;
            }
        },
        payload_);
}

bool NuvloElement::operator==(const NuvloElement&) const = default;

void NuvloElement::hashInto(Hasher& hasher) const { hasher.combine(payload_); }

namespace {
// Walks the children of computed-text kinds directly instead of calling text(), which would build
// a temporary string at every level. A kind with a text() function must therefore also have
// elements. For a bold run holding "a" and a link with text "b" and child "c", the result is "ab".
void appendText(std::string& out, const std::vector<NuvloElement>& elements) {
    for (const auto& element : elements) {
        std::visit(
            [&](const auto& kind) {
                if constexpr (requires { kind.text(); }) {
                    appendText(out, kind.elements);
                } else if constexpr (requires { kind.text; }) {
                    out += kind.text;
                }
            },
            element.payload());
    }
}
}  // namespace

// An empty list gives an empty string.
std::string textOf(const std::vector<NuvloElement>& elements) {
    std::string text;
    appendText(text, elements);
    return text;
}

std::vector<NuvloElement> makeTextElements(std::string text) {
    std::vector<NuvloElement> elements;
    // Adds an element even for empty text, so the result has exactly one entry.
    elements.emplace_back(element::TextElement::make(std::move(text)));
    return elements;
}

}  // namespace nuvlo::core
std::size_t std::hash<nuvlo::core::NuvloElement>::operator()(const nuvlo::core::NuvloElement& element) const {
    // Lets elements serve as keys in unordered containers, using the payload hash that matches
    // equality.
    return nuvlo::core::hashValues(element);
}
