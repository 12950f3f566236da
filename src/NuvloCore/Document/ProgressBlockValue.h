#pragma once

#include <tuple>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo {
class Hasher;
}

namespace nuvlo::block {

// The state of a progress bar, carried as sent (no range is enforced).
struct ProgressBlockValue {
    double progress = 0;

    static constexpr auto codingFields() {
        using namespace nuvlo::coding;
        return std::tuple{required("progress", &ProgressBlockValue::progress)};
    }

    bool operator==(const ProgressBlockValue&) const = default;
    void hashInto(Hasher& hasher) const;
};

}  // namespace nuvlo::block

NUVLO_DECLARE_CODER(nuvlo::block::ProgressBlockValue);
