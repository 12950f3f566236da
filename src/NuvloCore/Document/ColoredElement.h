#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ColoredElementValue.h"
#include "NuvloCore/Document/ElementType.h"

namespace nuvlo::core {
class Hasher;
class NuvloElement;
}  // namespace nuvlo::core
namespace nuvlo::core::element {

// Children shown in a text colour.
struct ColoredElement {
    std::string id;
    ElementType type = ElementType::colored;
    ColoredElementValue value;
    std::vector<NuvloElement> elements;

    // The text of the children, joined end to end; computed on every read, never stored or sent.
    std::string text() const;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ColoredElement::id), required("type", &ColoredElement::type),
                          required("value", &ColoredElement::value), required("elements", &ColoredElement::elements)};
    }

    bool operator==(const ColoredElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::ColoredElement);
