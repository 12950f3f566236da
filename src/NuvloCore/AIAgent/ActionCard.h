#pragma once

// One card of an AI message (AIAgentConversationSession::Message::ActionCard): a box of elements
// with the side of the conversation it belongs to, a fill flag and a CSS-like style.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "NuvloCore/AIAgent/CardElement.h"
#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

struct ActionCard {
    using Element = CardElement;

    // CSS property values, kept verbatim as text.
    struct CSSStyle {
        // A padding as a number or as CSS text ("8px 12px"); the integer 8 differs from the text
        // "8". Coded as a bare JSON value.
        struct PaddingValue {
            // Cases in order: int, string.
            std::variant<std::int64_t, std::string> value;

            bool operator==(const PaddingValue&) const = default;
            std::size_t hashValue() const { return hashValues(value); }
        };

        std::optional<std::string> background;
        std::optional<std::string> boxShadow;
        std::optional<PaddingValue> padding;
        std::optional<std::string> marginTop;
        std::optional<std::string> fontSize;
        std::optional<std::string> color;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("background", &CSSStyle::background),
                              optional("boxShadow", &CSSStyle::boxShadow), optional("padding", &CSSStyle::padding),
                              optional("margin-top", &CSSStyle::marginTop),
                              optional("font-size", &CSSStyle::fontSize), optional("color", &CSSStyle::color)};
        }
        bool operator==(const CSSStyle&) const = default;
    };

    struct ActionCardArgs {
        // The side of the conversation: the client's own cards put a user's text on the right
        // and a system text on the left.
        enum class Direction { left, right };

        std::optional<Direction> direction;
        std::optional<bool> fulfill;
        std::optional<CSSStyle> style;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{optional("direction", &ActionCardArgs::direction),
                              optional("fulfill", &ActionCardArgs::fulfill), optional("style", &ActionCardArgs::style)};
        }
        bool operator==(const ActionCardArgs&) const = default;
    };

    // A generic argument record of an element that no other record holds: JSON coding only.
    struct ElementArgs {
        std::string text;
        std::optional<bool> cursor;
        std::optional<bool> value;
        std::optional<CSSStyle> style;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("text", &ElementArgs::text), optional("cursor", &ElementArgs::cursor),
                              optional("value", &ElementArgs::value), optional("style", &ElementArgs::style)};
        }
    };

    std::string id;  // the card's identity
    ActionCardArgs args;  // required on the wire, even though each of its members is optional
    std::vector<Element> elements;

    // The card of a user's text: a fresh id, on the right, not filled, holding one text element
    // (with another fresh id) that shows `text` unchanged.
    static ActionCard fromText(std::string text);

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("id", &ActionCard::id), required("args", &ActionCard::args),
                          required("elements", &ActionCard::elements)};
    }
    bool operator==(const ActionCard&) const = default;
};

}  // namespace nuvlo::core
template <>
struct nuvlo::core::coding::EnumCases<nuvlo::core::ActionCard::ActionCardArgs::Direction> {
    using T = nuvlo::core::ActionCard::ActionCardArgs::Direction;
    static constexpr std::string_view typeName = "Direction";
    static constexpr std::array cases{std::pair{T::left, std::string_view("left")},
                                      std::pair{T::right, std::string_view("right")}};
};

NUVLO_DECLARE_CODER(nuvlo::core::ActionCard);
NUVLO_DECLARE_CODER(nuvlo::core::ActionCard::CSSStyle::PaddingValue);
NUVLO_STD_HASH(nuvlo::core::ActionCard);
