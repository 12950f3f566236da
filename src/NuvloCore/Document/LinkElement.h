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

// A link with its own text and target (carried as sent, not parsed) besides its children; its
// text is the stored one, whatever its children say.
struct LinkElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::link;
    std::string value;
    std::vector<NuvloElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &LinkElement::id), required("text", &LinkElement::text),
                          required("type", &LinkElement::type), required("value", &LinkElement::value),
                          required("elements", &LinkElement::elements)};
    }

    bool operator==(const LinkElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::LinkElement);
