#pragma once

#include "NuvloCore/Coding/Fields.h"

namespace nuvlo::core {

// A payload without fields: encodes as {} and decodes from any JSON value, null included.
struct EmptyData {
    friend bool operator==(EmptyData, EmptyData) = default;
};

}  // namespace nuvlo::core
NUVLO_DECLARE_CODER(nuvlo::core::EmptyData);
