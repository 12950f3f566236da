/*
 * Owns the one default statistics list, built on first use and shared by reference.
 */
#include "NuvloCore/Workspace/GroupViewNuvlosStat.h"

namespace nuvlo::core {

const std::vector<GroupViewNuvlosStat::StatValue>& GroupViewNuvlosStat::defaultStats() {
    static const std::vector<StatValue> stats{StatValue{"NULL", 0}};
    return stats;
}

}  // namespace nuvlo::core
