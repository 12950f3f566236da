#include "NuvloCore/Document/NuvloElement.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

const std::string& NuvloElement::id() const noexcept {
    return std::visit([](const auto& kind) -> const std::string& { return kind.id; }, payload_);
}

NuvloElement::ElementType NuvloElement::type() const noexcept {
    return std::visit([](const auto& kind) { return kind.type; }, payload_);
}

std::string NuvloElement::text() const {
    return std::visit(
        [](const auto& kind) -> std::string {
            if constexpr (requires { kind.text(); }) {
                return kind.text();
            } else {
                return kind.text;
            }
        },
        payload_);
}

const std::vector<NuvloElement>* NuvloElement::elements() const noexcept {
    return std::visit(
        [](const auto& kind) -> const std::vector<NuvloElement>* {
            if constexpr (requires { kind.elements; }) {
                return &kind.elements;
            } else {
                return nullptr;
            }
        },
        payload_);
}

bool NuvloElement::operator==(const NuvloElement&) const = default;

void NuvloElement::hashInto(Hasher& hasher) const {
    hasher.combine(payload_.index());
    std::visit([&](const auto& kind) { kind.hashInto(hasher); }, payload_);
}

namespace {
void appendText(std::string& out, const std::vector<NuvloElement>& elements) {
    for (const auto& element : elements) {
        std::visit(
            [&](const auto& kind) {
                if constexpr (requires { kind.text(); }) {
                    appendText(out, kind.elements);
                } else {
                    out += kind.text;
                }
            },
            element.payload());
    }
}
}  // namespace

std::string textOf(const std::vector<NuvloElement>& elements) {
    std::string text;
    appendText(text, elements);
    return text;
}

std::vector<NuvloElement> makeTextElements(std::string text) {
    std::vector<NuvloElement> elements;
    elements.emplace_back(element::TextElement::make(std::move(text)));
    return elements;
}

}  // namespace nuvlo::core
std::size_t std::hash<nuvlo::core::NuvloElement>::operator()(const nuvlo::core::NuvloElement& element) const {
    return nuvlo::core::hashValues(element);
}
