#pragma once

#include <tuple>

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {
class Hasher;
}

namespace nuvlo::core::block {

// The state of a progress bar, carried as sent (no range is enforced).
struct ProgressBlockValue {
    double progress = 0;

    static constexpr auto codingFields() {
        using namespace nuvlo::core::coding;
        return std::tuple{required("progress", &ProgressBlockValue::progress)};
    }

    bool operator==(const ProgressBlockValue&) const = default;
};

}  // namespace nuvlo::core::block

NUVLO_DECLARE_TEXT_CODER(nuvlo::core::block::ProgressBlockValue);
