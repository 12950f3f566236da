#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"

#include "NuvloCore/Coding/Coder.h"

NUVLO_DEFINE_RECORD_CODER(nuvlo::core::GroupViewNuvlosStat)

namespace nuvlo::core {

const std::vector<GroupViewNuvlosStat::StatValue>& GroupViewNuvlosStat::defaultStats() {
    static const std::vector<StatValue> stats{StatValue{"NULL", 0}};
    return stats;
}

}  // namespace nuvlo::core