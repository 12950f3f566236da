#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NuvloCore/Coding/Fields.h"
#include "NuvloCore/Hasher.h"

namespace nuvlo::core {

// The post count of each section of a grouped view.
struct GroupViewNuvlosStat {
    struct StatValue {
        // The section value; "NULL" for the posts without a value in the group-by field.
        std::string groupID;
        std::int64_t counts = 0;

        static constexpr auto codingFields() {
            using namespace coding;
            return std::tuple{required("groupId", &StatValue::groupID), required("counts", &StatValue::counts)};
        }
        bool operator==(const StatValue&) const = default;
    };

    std::vector<StatValue> stats;

    // The statistics of a view without a group-by: one empty "NULL" section. Built once.
    static const std::vector<StatValue>& defaultStats();

    static constexpr auto codingFields() {
        using namespace coding;
        return std::tuple{required("stats", &GroupViewNuvlosStat::stats)};
    }
    bool operator==(const GroupViewNuvlosStat&) const = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::GroupViewNuvlosStat);
NUVLO_STD_HASH(nuvlo::core::GroupViewNuvlosStat);
