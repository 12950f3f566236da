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

// An inline image; image galleries hold these directly. Made in code with an empty text.
struct ImageElement {
    std::string id;
    std::string text;
    ElementType type = ElementType::image;
    ImageElementValue value;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("id", &ImageElement::id), required("text", &ImageElement::text),
                          required("type", &ImageElement::type), required("value", &ImageElement::value)};
    }

    bool operator==(const ImageElement&) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::ImageElement);
