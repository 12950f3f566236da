#pragma once

#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::element {

// The text colour of a coloured element, as the service words it.
struct ColoredElementValue {
    std::string color;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("color", &ColoredElementValue::color)};
    }
    bool operator==(const ColoredElementValue&) const = default;
};

// The background colour of a background-coloured element, as the service words it.
struct BackgroundColoredElementValue {
    std::string backgroundColor;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("backgroundColor", &BackgroundColoredElementValue::backgroundColor)};
    }
    bool operator==(const BackgroundColoredElementValue&) const = default;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::ColoredElementValue);
NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::BackgroundColoredElementValue);
