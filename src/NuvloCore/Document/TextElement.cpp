/*
 * Builds text elements in code and compares them.
 */
#include "NuvloCore/Document/TextElement.h"

#include "NuvloCore/Identifier.h"

namespace nuvlo::core::element {

// The fresh id makes two elements built from equal text unequal.
TextElement TextElement::make(std::string text, ElementType type) {
    return TextElement{.id = makeUUIDString(), .text = std::move(text), .type = type};
}

bool TextElement::operator==(const TextElement&) const = default;

}  // namespace nuvlo::core::element
