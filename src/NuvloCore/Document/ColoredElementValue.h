#pragma once

#include <string>
#include <tuple>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {
class Hasher;
}

namespace nuvlo::element {

// The text colour of a coloured element, as the service words it.
struct ColoredElementValue {
    std::string color;

    static constexpr auto codingFields() {
        using namespace nuvlo::coding;
        return std::tuple{required("color", &ColoredElementValue::color)};
    }
    bool operator==(const ColoredElementValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

// The background colour of a background-coloured element, as the service words it.
struct BackgroundColoredElementValue {
    std::string backgroundColor;

    static constexpr auto codingFields() {
        using namespace nuvlo::coding;
        return std::tuple{required("backgroundColor", &BackgroundColoredElementValue::backgroundColor)};
    }
    bool operator==(const BackgroundColoredElementValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::element

NUVLO_DECLARE_CODER(nuvlo::element::ColoredElementValue);
NUVLO_DECLARE_CODER(nuvlo::element::BackgroundColoredElementValue);
