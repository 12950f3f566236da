#pragma once

#include <string>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}  // namespace nuvlo::core
namespace nuvlo::core::element {

// An inline element whose "type" code this program does not know: a newer service may add
// kinds. It keeps the element's JSON object as compact text, so its block still decodes and the
// element is written back as it came; it has no text and views draw nothing for it.
struct UnsupportedElement {
    // "id" when it is a string, else empty.
    std::string id;
    // The "type" code as sent.
    std::string typeCode;
    std::string json;

    bool operator==(const UnsupportedElement&) const;
    // Every member derives from the JSON text, so the text alone is hashed.
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::core::element

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::element::UnsupportedElement);
