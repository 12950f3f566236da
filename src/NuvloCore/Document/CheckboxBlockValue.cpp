#include "NuvloCore/Document/CheckboxBlockValue.h"

namespace nuvlo::core::block {

}  // namespace nuvlo::core::block
