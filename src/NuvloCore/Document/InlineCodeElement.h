#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ElementType.h"
#include "NuvloCore/Document/ImageElementValue.h"

namespace nuvlo {
class Hasher;
}

namespace nuvlo::element {

// Complete with its wire form, but no element union case holds it: an "inline_code" element
// decodes through the union as a nestable style run.
struct InlineCodeElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::inlineCode;
    ImageElementValue value;

    static constexpr auto codingFields() {
        using namespace nuvlo::coding;
        return std::tuple{required("id", &InlineCodeElement::id), required("text", &InlineCodeElement::text),
                          required("type", &InlineCodeElement::type), required("value", &InlineCodeElement::value)};
    }

    bool operator==(const InlineCodeElement&) const;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::element

NUVLO_DECLARE_CODER(nuvlo::element::InlineCodeElement);
