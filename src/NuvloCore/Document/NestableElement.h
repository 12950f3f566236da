#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ElementType.h"

namespace nuvlo::core {
class Hasher;
class NuvloElement;
}  // namespace nuvlo::core
namespace nuvlo::core::element {

// A style run over its children: one kind serves the style codes (bold, italic, underline,
// highlight, inline code, subscript, superscript, line-through), told apart by `type`.
struct NestableElement {
    std::string id;
    ElementType type = ElementType::bold;
    std::vector<NuvloElement> elements;

    // The text of the children, joined end to end; computed on every read, never stored or sent.
    std::string text() const;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &NestableElement::id), required("type", &NestableElement::type),
                          required("elements", &NestableElement::elements)};
    }

    bool operator==(const NestableElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::NestableElement);
