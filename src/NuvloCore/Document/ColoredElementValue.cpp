#include "NuvloCore/Document/ColoredElementValue.h"

namespace nuvlo::core::element {

}  // namespace nuvlo::core::element
