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

// Complete with its wire form, but no element union case holds it: a "bold" element decodes
// through the union as a nestable style run.
struct BoldElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::bold;
    std::vector<NuvloElement> elements;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &BoldElement::id), required("text", &BoldElement::text),
                          required("type", &BoldElement::type), required("elements", &BoldElement::elements)};
    }

    bool operator==(const BoldElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::BoldElement);
