#pragma once

namespace nuvlo::core {

// Marks the NuvloCore module; it has no instances.
struct NuvloKit {
    NuvloKit() = delete;
};

}  // namespace nuvlo::core