#pragma once

#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ElementType.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::element {

// A run of plain text. Also the kind of "escape", "math", "linkToPost" and "smart_text" runs,
// which keep their own code in `type`.
struct TextElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::text;

    // A text element made in code, with a fresh id.
    static TextElement make(std::string text, ElementType type = ElementType::text);

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &TextElement::id), required("text", &TextElement::text),
                          required("type", &TextElement::type)};
    }

    bool operator==(const TextElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::TextElement);
