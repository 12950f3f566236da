#include "NuvloCore/Document/ColoredElementValue.h"

#include "NuvloCore/Hasher.h"

namespace nuvlo::core::element {

void ColoredElementValue::hashInto(Hasher& hasher) const { hasher.combine(color); }

void BackgroundColoredElementValue::hashInto(Hasher& hasher) const { hasher.combine(backgroundColor); }

}  // namespace nuvlo::core::element
