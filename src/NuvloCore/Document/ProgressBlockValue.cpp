#include "NuvloCore/Document/ProgressBlockValue.h"

namespace nuvlo::core::block {

}  // namespace nuvlo::core::block
