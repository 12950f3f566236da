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

// Complete with its wire form, but no element union case holds it: an "inline_code" element
// decodes through the union as a nestable style run.
struct InlineCodeElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::inlineCode;
    ImageElementValue value;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &InlineCodeElement::id), required("text", &InlineCodeElement::text),
                          required("type", &InlineCodeElement::type), required("value", &InlineCodeElement::value)};
    }

    bool operator==(const InlineCodeElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::InlineCodeElement);
