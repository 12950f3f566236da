/*
 * Builds the card for a plain text, and codes a padding that JSON may give as a number or a
 * string. The case held decides the JSON type written, so 8 and "8" stay distinct.
 */
#include "NuvloCore/AIAgent/ActionCard.h"

#include "NuvloCore/Coding/Coder.h"
#include "NuvloCore/Identifier.h"

namespace nuvlo::core {

ActionCard ActionCard::fromText(std::string text) {
    return {makeUUIDString(),
            ActionCardArgs{.direction = ActionCardArgs::Direction::right, .fulfill = false},
            {Element{Element::TextElement::withText(makeUUIDString(), std::move(text))}}};
}

}  // namespace nuvlo::core

namespace nuvlo::core::coding {

using PaddingValue = ActionCard::CSSStyle::PaddingValue;

// An integer first, then a string; anything else (1.5, a boolean, an object) fits neither.
PaddingValue Coder<PaddingValue>::decode(const ValueReader& reader) {
    // For text such as "8px 12px" the integer read is expected to throw; only a DecodingError is
    // swallowed, and the string is tried next.
    try {
        return {reader.int64()};
    } catch (const DecodingError&) {
    }
    if (reader.json().is_string()) return {std::string(reader.string())};
    reader.fail(DecodingErrorKind::typeMismatch, "Wrong type for PaddingValue");
}

boost::json::value Coder<PaddingValue>::encode(const PaddingValue& padding) {
    return std::visit([](const auto& value) { return Coder<std::decay_t<decltype(value)>>::encode(value); },
                      padding.value);
}

}  // namespace nuvlo::core::coding
