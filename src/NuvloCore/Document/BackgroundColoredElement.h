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

// Children shown on a background colour.
struct BackgroundColoredElement {
    std::string id;
    ElementType type = ElementType::backgroundColored;
    BackgroundColoredElementValue value;
    std::vector<NuvloElement> elements;

    // The text of the children, joined end to end; computed on every read, never stored or sent.
    std::string text() const;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &BackgroundColoredElement::id),
                          required("type", &BackgroundColoredElement::type),
                          required("value", &BackgroundColoredElement::value),
                          required("elements", &BackgroundColoredElement::elements)};
    }

    bool operator==(const BackgroundColoredElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::BackgroundColoredElement);
