/*
 * Models a mention as an inline record with display text and a separate value that may be missing.
 */
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Document/ElementType.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::element {

// A mention of a member; the value is carried as sent.
struct UserElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::user;
    // Absent and empty are different states: nullopt and "" compare unequal, and Hasher feeds a
    // presence marker to tell them apart.
    std::optional<std::string> value;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &UserElement::id), required("text", &UserElement::text),
                          required("type", &UserElement::type), optional("value", &UserElement::value)};
    }

    bool operator==(const UserElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::UserElement);
