#pragma once

namespace nuvlo {

// Marks the NuvloCore module; it has no instances.
struct NuvloKit {
    NuvloKit() = delete;
};

}  // namespace nuvlo
