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

// A link address shown as its text; the address is carried as sent, not parsed.
struct URLElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::url;
    std::string value;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &URLElement::id), required("text", &URLElement::text),
                          required("type", &URLElement::type), required("value", &URLElement::value)};
    }

    bool operator==(const URLElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::URLElement);
