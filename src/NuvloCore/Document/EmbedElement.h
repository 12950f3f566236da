/*
 * Holds an inline embed and pairs its members with wire keys in codingFields. It has the same
 * members as an image element, and only type tells the two apart on the wire.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ElementType.h"
#include "NuvloCore/Document/ImageElementValue.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::element {

// An embedded resource shown through its image value.
struct EmbedElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::embed;
    // A bare URL string is given a newly made id when decoded, so reading the same text twice
    // yields elements that compare unequal.
    ImageElementValue value;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &EmbedElement::id), required("text", &EmbedElement::text),
                          required("type", &EmbedElement::type), required("value", &EmbedElement::value)};
    }

    bool operator==(const EmbedElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::EmbedElement);
